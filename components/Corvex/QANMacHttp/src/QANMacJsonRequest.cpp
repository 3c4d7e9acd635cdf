#include "QANMacHttp/QANMacJsonRequest.h"

#include <utility>

QANMacJsonRequest::QANMacJsonRequest() { responseType = QANMacHttpResponseTypeJson; }

QANMacJsonRequest::QANMacJsonRequest(nlohmann::json jsonParams, std::string url,
                                     nlohmann::json headers)
    : QANMacJsonRequest() {
    this->jsonParams = std::move(jsonParams);
    this->url = std::move(url);
    this->headers = std::move(headers);
}

std::optional<nlohmann::json> QANMacJsonRequest::toParameters(QANMacHttp& /*client*/) {
    if (jsonParams.is_null()) {
        return std::nullopt;
    }
    return jsonParams;
}

QANMacHttpHeaders QANMacJsonRequest::toHeaders(QANMacHttp& client) {
    QANMacHttpHeaders wire = QANMacHttpRequest::toHeaders(client);
    wire.set("Content-Type", "application/json");
    wire.set("User-Agent", QANMacHttpUserAgent);
    return wire;
}
