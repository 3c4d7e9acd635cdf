#include "QANMacHttp/QANMacDataRequest.h"

#include <utility>

QANMacDataRequest::QANMacDataRequest(std::string data, std::string url, nlohmann::json headers)
    : requestData(std::move(data)) {
    this->url = std::move(url);
    this->headers = std::move(headers);
    method = QANMacHttpMethodPost;
    responseType = QANMacHttpResponseTypeForm;
}

std::optional<nlohmann::json> QANMacDataRequest::toParameters(QANMacHttp& /*client*/) {
    return nlohmann::json::binary(
        nlohmann::json::binary_t::container_type(requestData.begin(), requestData.end()));
}

QANMacHttpHeaders QANMacDataRequest::toHeaders(QANMacHttp& client) {
    QANMacHttpHeaders wire = QANMacHttpRequest::toHeaders(client);
    wire.set("Content-Type", "application/octet-stream");
    return wire;
}
