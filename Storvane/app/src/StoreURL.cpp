#include "StorvaneApp/StoreURL.h"

#include <cctype>

#include "KestromBase/PercentEncoding.h"

namespace {

bool isSchemeStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!isUtf8(out)) return std::nullopt;
    return out;
}

std::string percentEncodedQueryComponent(std::string_view text) {
    return kestrom::percentEncoded(text, "-._~/:@!$'()*,;?");
}

std::optional<StoreURL> StoreURL::parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isSchemeStart(text[0])) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        if (!isSchemeChar(text[i])) return std::nullopt;
    }
    StoreURL url;
    url.text = std::string(text);
    url.scheme = lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        url.host = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    url.path = std::string(rest);
    return url;
}

std::vector<std::pair<std::string, std::optional<std::string>>> StoreURL::rawQueryItems() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> items;
    if (!query || query->empty()) return items;
    std::string_view rest = *query;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        if (!item.empty()) {
            const std::size_t eq = item.find('=');
            if (eq == std::string_view::npos) {
                items.emplace_back(std::string(item), std::nullopt);
            } else {
                items.emplace_back(std::string(item.substr(0, eq)),
                                   std::string(item.substr(eq + 1)));
            }
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return items;
}

std::optional<std::string> StoreURL::lastQueryValue(std::string_view name) const {
    std::optional<std::string> found;
    bool seen = false;
    for (const auto& [rawName, rawValue] : rawQueryItems()) {
        if (percentDecoded(rawName).value_or(rawName) != name) continue;
        seen = true;
        found =
            rawValue ? std::optional(percentDecoded(*rawValue).value_or(*rawValue)) : std::nullopt;
    }
    return seen ? found : std::nullopt;
}

std::optional<std::string> StoreURL::firstQueryValue(std::string_view name) const {
    for (const auto& [rawName, rawValue] : rawQueryItems()) {
        if (percentDecoded(rawName).value_or(rawName) != name) continue;
        if (!rawValue) return std::nullopt;
        return percentDecoded(*rawValue).value_or(*rawValue);
    }
    return std::nullopt;
}

std::vector<std::string> StoreURL::pathComponents() const {
    std::vector<std::string> components;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty()) components.push_back(percentDecoded(part).value_or(std::string(part)));
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    return components;
}

std::string StoreURL::filePath() const {
    if (scheme != "file") return {};
    return percentDecoded(path).value_or(std::string());
}

std::string StoreURL::fileURLForPath(const std::string& absolutePath) {
    return "file://" + kestrom::percentEncoded(absolutePath, "-._~/");
}
