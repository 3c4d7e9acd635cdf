#include "QANMacHttp/QANMacJsonCmdRequest.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string_view>

#include <openssl/evp.h>

#include "JsonText.h"
#include "QANMacHttp/QANMacHttp.h"
#include "Utf8.h"

namespace {

// Seconds between 1970-01-01 and 2001-01-01.
constexpr int64_t kSecondsFrom1970To2001 = 978307200;

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::mt19937_64& randomEngine() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

std::string md5Hex(std::string_view text) {
    if (!qanmac_http::isValidUtf8(text)) {
        char fallback[64];
        std::uniform_int_distribution<uint32_t> below(0, 65534);
        std::snprintf(fallback, sizeof fallback, "MD5_FAIL_%llx%04x",
                      static_cast<unsigned long long>(nowSeconds() - kSecondsFrom1970To2001),
                      below(randomEngine()));
        return std::string(fallback);
    }
    // Fetched once: the implicit fetch behind EVP_md5() looks the algorithm up on every digest.
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, md5 ? md5 : EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::mutex& rewriteMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const QANMacJsonCmdRequest::ParametersRewrite>& installedRewrite() {
    static std::shared_ptr<const QANMacJsonCmdRequest::ParametersRewrite> rewrite;
    return rewrite;
}

}  // namespace

void QANMacJsonCmdRequest::setParametersRewrite(ParametersRewrite rewrite) {
    auto installed = rewrite ? std::make_shared<const ParametersRewrite>(std::move(rewrite))
                             : nullptr;
    std::lock_guard lock(rewriteMutex());
    installedRewrite() = std::move(installed);
}

QANMacJsonCmdRequest::QANMacJsonCmdRequest() = default;

std::shared_ptr<QANMacJsonCmdRequest> QANMacJsonCmdRequest::initV2WithApi(
    std::optional<std::string> api, std::optional<std::string> scene,
    std::optional<nlohmann::json> bodyValue) {
    auto request = std::make_shared<QANMacJsonCmdRequest>();
    request->version = "v2";
    request->api = std::move(api);
    request->scene = std::move(scene);
    request->bodyValue = std::move(bodyValue);
    return request;
}

std::shared_ptr<QANMacJsonCmdRequest> QANMacJsonCmdRequest::initV3WithApi(
    std::optional<std::string> api, std::optional<nlohmann::json> bodyValue) {
    auto request = std::make_shared<QANMacJsonCmdRequest>();
    request->version = "v3";
    request->api = std::move(api);
    request->bodyValue = std::move(bodyValue);
    return request;
}

std::string QANMacJsonCmdRequest::toUrl() const { return toUrlWithScheme("https"); }

std::string QANMacJsonCmdRequest::toUrlWithScheme(const std::string& scheme) const {
    if (!url.empty()) {
        return url;
    }
    std::string text = scheme + "://" + domain + "/" + version + "/" + api.value_or("");
    if (isV2()) {
        text += "?scene=" + scene.value_or("");
    }
    return text;
}

std::optional<nlohmann::json> QANMacJsonCmdRequest::toParameters(QANMacHttp& client) {
    const nlohmann::json* parameters = parametersForSend(client);
    if (!parameters) return std::nullopt;
    return *parameters;
}

const nlohmann::json* QANMacJsonCmdRequest::parametersForSend(QANMacHttp& client) {
    const nlohmann::json* parameters = builtParameters(client);
    std::shared_ptr<const ParametersRewrite> rewrite;
    {
        std::lock_guard lock(rewriteMutex());
        rewrite = installedRewrite();
    }
    if (!parameters || !rewrite) return parameters;
    std::optional<nlohmann::json> replaced = (*rewrite)(*this, *parameters);
    if (!replaced) return parameters;
    rewrittenParameters = std::move(replaced);
    return &*rewrittenParameters;
}

const nlohmann::json* QANMacJsonCmdRequest::builtParameters(QANMacHttp& client) {
    if (isV3()) {
        return bodyValue ? &*bodyValue : nullptr;
    }
    if (!isV2()) {
        return nullptr;
    }
    if (tmpParametersData) {
        return &*tmpParametersData;
    }
    nlohmann::json body =
        bodyValue && bodyValue->is_object() ? *bodyValue : nlohmann::json::object();
    body["bid"] = QANMacJsonCmdBusinessId;

    const std::string sentu = client.sentu36();
    const int64_t time = nowSeconds();
    const uint32_t nonce = makeNonce();
    nlohmann::json authInfo = {
        {"signature",
         signature(qanmac_http::lenientJson(body), time, client.networkAuthToken(), nonce)},
        {"nonce", nonce},
        {"businessId", QANMacJsonCmdBusinessId},
    };
    const QANLoginInfo login = client.currentLogin();
    if (login.isKCLogin()) {
        authInfo["authType"] = 1;
        authInfo["kxOpenId"] = login.openId;
        authInfo["A2"] = login.accessToken;
    } else if (login.isNVLogin()) {
        authInfo["authType"] = 2;
        authInfo["nuvikOpenId"] = login.openId;
        authInfo["nuvikAccessToken"] = login.accessToken;
    }
    nlohmann::json head = {
        {"cmd", api.value_or("")},
        {"deviceInfo", {{"platform", 4}}},
        {"userInfo", {{"sentu36", sentu}, {"guid", sentu}}},
        {"hostAppInfo", {{"scene", scene.value_or("")}}},
        {"milliSecond", time},
        {"authInfo", std::move(authInfo)},
    };
    tmpParametersData = nlohmann::json{{"body", std::move(body)}, {"head", std::move(head)}};
    return &*tmpParametersData;
}

QANMacHttpHeaders QANMacJsonCmdRequest::toHeaders(QANMacHttp& client) {
    if (!isV3()) return toHeadersForParametersJson(client, {});
    const nlohmann::json* parameters = parametersForSend(client);
    return toHeadersForParametersJson(client,
                                      parameters ? qanmac_http::lenientJson(*parameters) : "");
}

QANMacHttpHeaders QANMacJsonCmdRequest::toHeadersForParametersJson(
    QANMacHttp& client, const std::string& parametersJson) {
    QANMacHttpHeaders wire;
    safeAddHeaders(headers, wire);
    safeAddHeaders(client.getCommonHeaders(), wire);
    wire.set("Content-Type", "application/json");
    setHeader(wire, "User-Agent", QANMacHttpUserAgent);
    setHeader(wire, "Ual-Access-Businessid", QANMacJsonCmdBusinessId);
    wire.set("Ual-Access-Requestid", std::to_string(requestId));
    const std::string sentu = client.sentu36();
    if (!sentu.empty()) {
        wire.set("Ual-Access-Guid", sentu);
    }
    if (!isV3()) {
        return wire;
    }
    const int64_t time = nowSeconds();
    const uint32_t nonce = makeNonce();
    wire.set("Ual-Access-Timestamp", std::to_string(time));
    wire.set("Ual-Access-Nonce", std::to_string(nonce));
    wire.set("Ual-Access-Signature",
             signature(parametersJson, time, client.networkAuthToken(), nonce));
    const QANLoginInfo login = client.currentLogin();
    if (login.isKCLogin() || login.isNVLogin()) {
        wire.set("Ual-Access-Login-Type", login.isKCLogin() ? "1" : "2");
        wire.set("Ual-Access-Openid", login.openId);
        wire.set("Ual-Access-Access-Token", login.accessToken);
    }
    return wire;
}

std::optional<std::string> QANMacJsonCmdRequest::md5String(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return md5Hex(*text);
}

std::string QANMacJsonCmdRequest::signature(const std::string& bodyJson, int64_t time,
                                            const std::string& token, uint32_t nonce) {
    std::string text;
    text.reserve(bodyJson.size() + token.size() + 32);
    text.append(bodyJson).append(std::to_string(time)).append(token).append(std::to_string(nonce));
    return md5Hex(text);
}

void QANMacJsonCmdRequest::safeAddHeaders(const std::optional<nlohmann::json>& from,
                                          QANMacHttpHeaders& to) {
    if (from) {
        to.addAll(*from);
    }
}

void QANMacJsonCmdRequest::setHeader(QANMacHttpHeaders& headers, const std::string& key,
                                     const std::string& value) {
    headers.setIfAbsent(key, value);
}

uint32_t QANMacJsonCmdRequest::makeNonce() {
    std::uniform_int_distribution<uint32_t> nonce(0, 4294967294U);
    return nonce(randomEngine());
}
