#include "UrlParts.h"

#include <charconv>

#include <curl/curl.h>

namespace qanmac_http {

UrlParts splitUrl(const std::string& url) {
    UrlParts parts;
    CURLU* handle = curl_url();
    if (!handle) return parts;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        auto take = [handle](CURLUPart part) -> std::optional<std::string> {
            char* text = nullptr;
            if (curl_url_get(handle, part, &text, 0) != CURLUE_OK || !text) return std::nullopt;
            std::string value(text);
            curl_free(text);
            return value;
        };
        parts.scheme = take(CURLUPART_SCHEME).value_or("");
        parts.host = take(CURLUPART_HOST).value_or("");
        if (auto port = take(CURLUPART_PORT)) {
            long value = 0;
            const auto [end, error] =
                std::from_chars(port->data(), port->data() + port->size(), value);
            if (error == std::errc() && end == port->data() + port->size()) parts.port = value;
        }
    }
    curl_url_cleanup(handle);
    return parts;
}

}  // namespace qanmac_http
