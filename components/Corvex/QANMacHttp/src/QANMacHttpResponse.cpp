#include "QANMacHttp/QANMacHttpResponse.h"

std::optional<std::string> QANMacHttpResponse::headerValueForKey(
    const std::optional<std::string>& key) const {
    if (!key) {
        return std::nullopt;
    }
    return responseHeaders.get(*key);
}
