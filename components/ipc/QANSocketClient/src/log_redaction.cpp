#include "log_redaction.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace piplet {
namespace {

constexpr std::array<std::string_view, 9> kSecretWords = {
    "token", "password", "passwd", "secret", "cookie", "ticket", "session", "credential", "auth"};

// Index just past the string literal that starts at `open` (a quote), or npos when unclosed.
std::size_t endOfString(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

std::size_t skipSpaces(std::string_view text, std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

std::string capped(std::string text, std::size_t originalBytes) {
    if (text.size() <= kMaxLoggedRecordBytes) return text;
    std::size_t cut = kMaxLoggedRecordBytes;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...(" + std::to_string(originalBytes) + " bytes in all)";
}

}  // namespace

bool isSecretKey(std::string_view key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(kSecretWords.begin(), kSecretWords.end(), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

std::string redactForLog(std::string_view text) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxLoggedRecordBytes + 64));
    std::size_t i = 0;
    while (i < text.size() && out.size() <= kMaxLoggedRecordBytes) {
        if (text[i] != '"') {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t keyEnd = endOfString(text, i);
        if (keyEnd == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        std::string_view key = text.substr(i + 1, keyEnd - i - 2);
        out.append(text.substr(i, keyEnd - i));
        i = keyEnd;
        std::size_t colon = skipSpaces(text, i);
        if (colon >= text.size() || text[colon] != ':' || !isSecretKey(key)) continue;
        std::size_t value = skipSpaces(text, colon + 1);
        if (value >= text.size() || text[value] != '"') continue;
        out.append(text.substr(i, value - i));
        out.push_back('"');
        out.append(kRedactedValue);
        out.push_back('"');
        std::size_t valueEnd = endOfString(text, value);
        i = valueEnd == std::string_view::npos ? text.size() : valueEnd;
    }
    if (i < text.size()) out.append(text.substr(i, kMaxLoggedRecordBytes + 1));
    return capped(std::move(out), text.size());
}

}  // namespace piplet
