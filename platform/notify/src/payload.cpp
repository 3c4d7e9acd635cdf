#include "payload.h"

#include <cstddef>

#include <nlohmann/json.hpp>

namespace qan::notify::internal {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not well formed
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return length;
}

}  // namespace

std::string problemWithName(std::string_view name) {
    if (name.empty()) return "notification name is empty";
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == '\0') return "notification name holds a NUL byte";
        const std::size_t length = utf8SequenceLength(name, i);
        if (length == 0) return "notification name is not valid UTF-8";
        i += length;
    }
    return {};
}

std::string problemWithUserInfo(std::string_view userInfo) {
    if (userInfo.empty()) return {};
    // accept() checks the whole text, UTF-8 included, without building a document.
    if (!nlohmann::json::accept(userInfo)) return "user information is not valid JSON";
    const auto first = userInfo.find_first_not_of(" \t\r\n");
    if (userInfo[first] != '{') return "user information is not a JSON object";
    return {};
}

}  // namespace qan::notify::internal
