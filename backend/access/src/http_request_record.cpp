#include "qan_backend/http_request_record.h"

#include <string_view>
#include <strings.h>

namespace qan_backend {

bool sameHeaderName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string HttpRequestRecord::path() const { return target.substr(0, target.find('?')); }

std::optional<std::string> HttpRequestRecord::query(const std::string& name) const {
    const auto mark = target.find('?');
    if (mark == std::string::npos) return std::nullopt;
    std::string_view rest(target);
    rest.remove_prefix(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == name) {
            return std::string(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::string> HttpRequestRecord::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameHeaderName(key, name)) return value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpRequestRecord::headerNames() const {
    std::vector<std::string> names;
    for (const auto& field : headers) names.push_back(field.first);
    return names;
}

}  // namespace qan_backend
