#include "SentuRandom.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>
#include <vector>

namespace qan::sentu {
namespace {

bool fillRandom(std::vector<uint8_t>& out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<std::string> randomHex(std::size_t bytes) {
    std::vector<uint8_t> raw(bytes);
    if (!fillRandom(raw)) return std::nullopt;
    return toHex(raw.data(), raw.size());
}

std::optional<std::string> randomUuid() {
    std::vector<uint8_t> raw(16);
    if (!fillRandom(raw)) return std::nullopt;
    raw[6] = static_cast<uint8_t>((raw[6] & 0x0f) | 0x40);  // version 4
    raw[8] = static_cast<uint8_t>((raw[8] & 0x3f) | 0x80);  // RFC 4122 variant
    std::string hex = toHex(raw.data(), raw.size());
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
           hex.substr(16, 4) + '-' + hex.substr(20);
}

std::string toHex(const uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(kDigits[data[i] >> 4]);
        hex.push_back(kDigits[data[i] & 0x0f]);
    }
    return hex;
}

bool isHex(const std::string& text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!isHexDigit(c)) return false;
    }
    return true;
}

bool isUuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHexDigit(text[i])) return false;
    }
    return true;
}

}  // namespace qan::sentu
