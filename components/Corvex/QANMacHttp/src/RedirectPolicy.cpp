#include "RedirectPolicy.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "UrlParts.h"

namespace qanmac_http {
namespace {

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameText(text.substr(0, prefix.size()), prefix);
}

long portOf(const UrlParts& url) { return url.port.value_or(url.scheme == "https" ? 443 : 80); }

}  // namespace

bool carriesCredentials(const QANMacHttpHeaders& headers) {
    return std::any_of(headers.fields().begin(), headers.fields().end(), [](const auto& field) {
        const std::string& name = field.first;
        return startsWith(name, "Ual-Access-") || sameText(name, "Authorization") ||
               sameText(name, "Proxy-Authorization") || sameText(name, "Cookie");
    });
}

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool mayFollowRedirect(const std::string& from, const std::string& to, bool credentialed) {
    const UrlParts origin = splitUrl(from);
    const UrlParts target = splitUrl(to);
    if (target.scheme != "http" && target.scheme != "https") return false;
    if (origin.scheme == "https" && target.scheme != "https") return false;
    if (!credentialed) return true;
    return target.scheme == origin.scheme && sameText(target.host, origin.host) &&
           portOf(target) == portOf(origin);
}

}  // namespace qanmac_http
