#include "QANMacHttp/QANMacHttpRequest.h"

std::optional<nlohmann::json> QANMacHttpRequest::toParameters(QANMacHttp& /*client*/) {
    return std::nullopt;
}

QANMacHttpHeaders QANMacHttpRequest::toHeaders(QANMacHttp& /*client*/) {
    QANMacHttpHeaders wire;
    wire.addAll(headers);
    return wire;
}
