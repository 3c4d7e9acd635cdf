#include "tarn/comm/strutil.h"

#include <algorithm>
#include <ctype.h>
#include <locale>
#include <string.h>
#include <wctype.h>

#include "tarn/comm/name_extract.h"
#include "tarn/comm/relogger.h"
#include "tarn/comm/relogger_record.h"

namespace strutil {

namespace {

constexpr size_t kMaxHexText = 1024;
constexpr size_t kLongReplaceText = 16 * 1024;
const char kHexDigits[] = "0123456789abcdef";

template <typename C>
bool IsSpace(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename T>
T& TrimLeftImpl(T& text) {
    auto first = std::find_if(text.begin(), text.end(), [](auto c) { return !IsSpace(c); });
    text.erase(text.begin(), first);
    return text;
}

template <typename T>
T& TrimRightImpl(T& text) {
    auto last = std::find_if(text.rbegin(), text.rend(), [](auto c) { return !IsSpace(c); });
    text.erase(last.base(), text.end());
    return text;
}

template <typename T>
bool StartsWithImpl(const T& text, const T& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

template <typename T>
bool EndsWithImpl(const T& text, const T& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string& URLEncode(const std::string& text, std::string& out) {
    for (unsigned char c : text) {
        const bool letter_or_digit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (letter_or_digit || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 0x0F];
        }
    }
    return out;
}

std::string& TrimLeft(std::string& text) { return TrimLeftImpl(text); }
std::string& TrimRight(std::string& text) { return TrimRightImpl(text); }
std::string& Trim(std::string& text) { return TrimLeftImpl(TrimRightImpl(text)); }
std::wstring& TrimLeft(std::wstring& text) { return TrimLeftImpl(text); }
std::wstring& TrimRight(std::wstring& text) { return TrimRightImpl(text); }
std::wstring& Trim(std::wstring& text) { return TrimLeftImpl(TrimRightImpl(text)); }

std::string& ToLower(std::string& text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string& ToUpper(std::string& text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::wstring& ToLower(std::wstring& text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    return text;
}

std::wstring& ToUpper(std::wstring& text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return StartsWithImpl(text, prefix);
}
bool EndsWith(const std::string& text, const std::string& suffix) {
    return EndsWithImpl(text, suffix);
}
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return StartsWithImpl(text, prefix);
}
bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
    return EndsWithImpl(text, suffix);
}

std::string Hex2Str(const char* bytes, size_t count) {
    return DigestToBase16(reinterpret_cast<const uint8_t*>(bytes), count);
}

std::string Str2Hex(const char* hex, size_t length) {
    if (length > kMaxHexText) {
        if (relogger_IsEnabledFor(kLevelFatal)) {
            ReLogger(kLevelFatal, "tarn::comm", __FILE__, "Str2Hex", __LINE__, false)
                .Assert("false")(TypeSafeFormat(), "string length %_ too long.", length);
        }
        return std::string();
    }
    std::string bytes;
    if (hex == nullptr) return bytes;
    for (size_t i = 0; i + 1 < length; i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        int value = 0;
        if (high >= 0) value = low >= 0 ? high * 16 + low : high;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string ReplaceChar(const char* text, char from, char to) {
    if (text == nullptr) return std::string();
    std::string copy(text);
    if (copy.size() >= kLongReplaceText && relogger_IsEnabledFor(kLevelFatal)) {
        ReLogger(kLevelFatal, "tarn::comm", __FILE__, "ReplaceChar", __LINE__, false)
            .Assert("len<16*1024")(TypeSafeFormat(), "input_str:%_", copy);
    }
    std::replace(copy.begin(), copy.end(), from, to);
    return copy;
}

std::string GetFileNameFromPath(const char* path) { return ExtractFileName(path); }

int64_t ci_find_substr(const std::string& text, const std::string& pattern, size_t from) {
    if (from >= text.size()) return -1;
    if (pattern.empty()) return static_cast<int64_t>(from);
    const std::locale locale;
    auto same = [&locale](char a, char b) {
        return std::toupper(a, locale) == std::toupper(b, locale);
    };
    auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                             pattern.begin(), pattern.end(), same);
    if (found == text.end()) return -1;
    return static_cast<int64_t>(found - text.begin());
}

std::string MD5DigestToBase16(const uint8_t digest[16]) { return DigestToBase16(digest, 16); }

std::string DigestToBase16(const uint8_t* digest, size_t count) {
    std::string text;
    if (digest == nullptr) return text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += kHexDigits[digest[i] >> 4];
        text += kHexDigits[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace strutil
