#pragma once
// Asks the backend what a promotion hash stands for ("qanmac_get_install_source").
//
//   QANPromotionSourceRequester::fetchInstallSourceWithHash("Ab3", "1001", std::nullopt,
//       [](bool ok, const std::optional<QANPromotionSourceRemoteResult>& result,
//          const std::optional<QANError>& error) { ... });   // on the main queue
//
// A version-3 command with a 30-second time-out and the body {"source_id", "channel_hint",
// "pkg_name_hint"} (hints only when given and non-empty). The answer's "source" is JSON text
// of {"channel_id", "pkg_name", "client_pseudo_protocol"}; a missing or unreadable source is a
// success without data. Errors: domain "QANPromotionSource", -1 empty hash, -2 an answer that
// is not a dictionary; transport failures are the client's.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qan/error/qan_error.h"

class QANMacHttp;

struct QANPromotionSourceRemoteResult {
    std::optional<std::string> channel;
    std::optional<std::string> pkgName;
    std::optional<std::string> clientPseudoProtocol;
    std::optional<std::string> rawSourceStr;
    nlohmann::json rawResponse;
};

class QANPromotionSourceRequester {
  public:
    static constexpr const char* kApi = "qanmac_get_install_source";
    static constexpr const char* kErrorDomain = "QANPromotionSource";
    static constexpr double kTimeoutSeconds = 30;

    using Completion =
        std::function<void(bool success, const std::optional<QANPromotionSourceRemoteResult>&,
                           const std::optional<QANError>&)>;

    // An empty client means the shared one.
    static void fetchInstallSourceWithHash(const std::string& hashId,
                                           const std::optional<std::string>& channelHint,
                                           const std::optional<std::string>& pkgNameHint,
                                           Completion completion, QANMacHttp* client = nullptr);
    // The result of an answer's object (see above).
    static QANPromotionSourceRemoteResult resultOfResponse(const nlohmann::json& response);
};
