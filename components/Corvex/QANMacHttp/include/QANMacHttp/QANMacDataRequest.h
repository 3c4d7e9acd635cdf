#pragma once
// A POST of raw bytes with "Content-Type: application/octet-stream".
//
//   auto request = std::make_shared<QANMacDataRequest>(bytes, url, nlohmann::json::object());

#include <string>

#include "QANMacHttp/QANMacHttpRequest.h"

class QANMacDataRequest : public QANMacHttpRequest {
  public:
    QANMacDataRequest(std::string data, std::string url, nlohmann::json headers);

    std::string requestData;

    // The bytes as a JSON binary value: the client sends them unchanged.
    std::optional<nlohmann::json> toParameters(QANMacHttp& client) override;
    QANMacHttpHeaders toHeaders(QANMacHttp& client) override;
};
