#pragma once
// A POST whose body is the JSON encoding of a dictionary.
//
//   auto request = std::make_shared<QANMacJsonRequest>(nlohmann::json{{"id", 7}}, url,
//                                                      nlohmann::json::object());

#include "QANMacHttp/QANMacHttpRequest.h"

inline constexpr const char* QANMacHttpUserAgent = "QANMacNative/1.0";

class QANMacJsonRequest : public QANMacHttpRequest {
  public:
    QANMacJsonRequest();
    QANMacJsonRequest(nlohmann::json jsonParams, std::string url, nlohmann::json headers);

    nlohmann::json jsonParams;

    std::optional<nlohmann::json> toParameters(QANMacHttp& client) override;
    // The caller's headers, then "Content-Type" and "User-Agent" (both replace the caller's).
    QANMacHttpHeaders toHeaders(QANMacHttp& client) override;
};
