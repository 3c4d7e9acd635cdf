#pragma once

#include <optional>
#include <string>

namespace qanmac_http {

struct UrlParts {
    std::string scheme;  // lower case; empty when the URL does not parse
    std::string host;
    std::optional<long> port;  // none when the URL names none
};

UrlParts splitUrl(const std::string& url);

}  // namespace qanmac_http
