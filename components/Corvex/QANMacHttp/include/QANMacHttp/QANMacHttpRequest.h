#pragma once
// A plain HTTP request and the base of every request the client sends.
//
//   auto request = std::make_shared<QANMacHttpRequest>();
//   request->url = "https://example.invalid/list";
//   request->method = QANMacHttpMethodGet;
//   request->timeout = 15;
//   QANMacHttp::sharedInstance().sendHttpRequest(request, onSuccess, onFailure);
//
// A request is filled by one thread and then handed to the client, which stamps
// `startTimeStamp` (and, for commands, the measurements) while it is in flight; the caller
// reads those back only from the listener.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttpHeaders.h"

class QANMacHttp;

inline constexpr uint32_t QANMacHttpMethodGet = 0;
inline constexpr uint32_t QANMacHttpMethodPost = 1;  // also any other non-zero value

inline constexpr uint32_t QANMacHttpResponseTypeForm = 0;  // form encoding (query for GET)
inline constexpr uint32_t QANMacHttpResponseTypeJson = 1;  // JSON body
// The answer's body as it came, whatever its content type (images, archives); only a status
// outside 2xx fails.
inline constexpr uint32_t QANMacHttpResponseTypeData = 2;

class QANMacHttpRequest {
  public:
    QANMacHttpRequest() = default;
    virtual ~QANMacHttpRequest() = default;

    uint64_t requestId = 0;
    std::string url;
    uint32_t method = QANMacHttpMethodPost;
    uint32_t responseType = QANMacHttpResponseTypeForm;
    // The caller's headers: a JSON object of strings (numbers are sent as their decimal text).
    nlohmann::json headers = nlohmann::json::object();
    double timeout = 0;  // seconds; above 0 overrides the client's default
    // Above 0: an answer with a longer body fails instead of filling memory.
    size_t maxResponseBytes = 0;
    std::optional<std::string> bizCmd;
    std::optional<nlohmann::json> bizStat;
    double startTimeStamp = 0;  // milliseconds since 1970, stamped at send

    bool isGet() const { return method == QANMacHttpMethodGet; }

    // The wire form of the request. `client` answers what signing needs (device identifier,
    // login, auth token, common headers).
    virtual std::string toUrl() const { return url; }
    // None, a JSON value to encode, or a JSON binary value sent unchanged as the body.
    virtual std::optional<nlohmann::json> toParameters(QANMacHttp& client);
    virtual QANMacHttpHeaders toHeaders(QANMacHttp& client);

  protected:
    QANMacHttpRequest(const QANMacHttpRequest&) = default;
    QANMacHttpRequest& operator=(const QANMacHttpRequest&) = default;
};
