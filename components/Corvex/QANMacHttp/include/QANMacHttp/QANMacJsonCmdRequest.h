#pragma once
// A backend JSON command: an API name, for version 2 also a scene, and a body dictionary.
// The client chooses the host, signs the command and sends it.
//
//   auto cmd = QANMacJsonCmdRequest::initV3WithApi("qanmac_get_sentu_by_token", body);
//   cmd->timeout = 30;
//   QANMacHttp::sharedInstance().sendQANJsonCmd(cmd, onResponse, onFailure);
//
//   // Another component reusing the access headers of a command (e.g. a streaming request):
//   auto signing = QANMacJsonCmdRequest::initV3WithApi("", postBody);
//   QANMacHttpHeaders headers = signing->toHeaders(QANMacHttp::sharedInstance());
//
// A version-2 request builds its parameters (time, nonce, signature) once and sends the same
// ones every time it is sent again; its headers, and everything of version 3, are built afresh
// at each send.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacJsonRequest.h"

inline constexpr const char* QANMacJsonCmdBusinessId = "qanmac";

class QANMacJsonCmdRequest : public QANMacJsonRequest {
  public:
    // A program-wide rewrite of the parameters every command sends (the store puts online
    // package names into version-3 bodies). It answers the parameters to send instead, or
    // std::nullopt to keep them. Installed once at program start; commands sent from any
    // thread see it. An empty rewrite removes it.
    using ParametersRewrite = std::function<std::optional<nlohmann::json>(
        const QANMacJsonCmdRequest& request, const nlohmann::json& parameters)>;
    static void setParametersRewrite(ParametersRewrite rewrite);

    // No version: refused when sent.
    QANMacJsonCmdRequest();
    static std::shared_ptr<QANMacJsonCmdRequest> initV2WithApi(
        std::optional<std::string> api, std::optional<std::string> scene,
        std::optional<nlohmann::json> bodyValue);
    static std::shared_ptr<QANMacJsonCmdRequest> initV3WithApi(
        std::optional<std::string> api, std::optional<nlohmann::json> bodyValue);

    bool forceReleaseEnv = false;
    std::string domain;   // chosen by the client when empty
    std::string version;  // "v2" or "v3"
    std::optional<std::string> api;
    std::optional<std::string> scene;
    std::optional<nlohmann::json> bodyValue;
    // Connection measurements, filled while the command is in flight (null until then).
    nlohmann::json networkMetrics;
    // The version-2 parameters once built.
    std::optional<nlohmann::json> tmpParametersData;
    // What the parameters rewrite answered for the last send.
    std::optional<nlohmann::json> rewrittenParameters;

    void setForceReleaseEnv(bool force) { forceReleaseEnv = force; }
    bool isV2() const { return version == "v2"; }
    bool isV3() const { return version == "v3"; }
    bool isVersionSupported() const { return isV2() || isV3(); }

    // `url` when set; otherwise "<scheme>://domain/version/api" plus "?scene=" for version 2.
    // `scheme` is the client's setting ("https" unless configured otherwise).
    std::string toUrl() const override;
    std::string toUrlWithScheme(const std::string& scheme) const;
    std::optional<nlohmann::json> toParameters(QANMacHttp& client) override;
    QANMacHttpHeaders toHeaders(QANMacHttp& client) override;
    // What toParameters answers, without a copy: the body or the kept version-2 parameters
    // (as the parameters rewrite leaves them), owned by the request; null for none.
    const nlohmann::json* parametersForSend(QANMacHttp& client);
    // toHeaders for a send whose parameters are already encoded as `parametersJson` (empty for
    // none): version 3 signs that very text instead of encoding the parameters again.
    QANMacHttpHeaders toHeadersForParametersJson(QANMacHttp& client,
                                                 const std::string& parametersJson);

    // 32 lower-case hexadecimal digits of the MD5 of the UTF-8 text; none for none; a text that
    // is not valid UTF-8 answers "MD5_FAIL_<seconds since 2001 in hex><random, 4+ hex digits>".
    static std::optional<std::string> md5String(const std::optional<std::string>& text);
    // md5 of bodyJson + time + token + nonce, all decimal, joined without separators.
    static std::string signature(const std::string& bodyJson, int64_t time,
                                 const std::string& token, uint32_t nonce);
    // Copies each entry of `from` into `to` (strings as they are, other values as their text,
    // nulls skipped); nothing when `from` is none or not an object.
    static void safeAddHeaders(const std::optional<nlohmann::json>& from, QANMacHttpHeaders& to);
    // Sets the value only when the headers have no entry for the key.
    static void setHeader(QANMacHttpHeaders& headers, const std::string& key,
                          const std::string& value);
    // Uniform in [0, 4294967294].
    static uint32_t makeNonce();

  private:
    // The body (version 3) or the kept version-2 parameters, before the rewrite.
    const nlohmann::json* builtParameters(QANMacHttp& client);
};
