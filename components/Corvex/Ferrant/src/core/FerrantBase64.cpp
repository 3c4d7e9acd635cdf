#include "Ferrant/core/FerrantBase64.h"

namespace ferrant {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string ferrant_base64_encode_data(const std::vector<uint8_t>& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        uint32_t block = uint32_t{data[i]} << 16;
        if (n > 1) block |= uint32_t{data[i + 1]} << 8;
        if (n > 2) block |= data[i + 2];
        out += kAlphabet[(block >> 18) & 63];
        out += kAlphabet[(block >> 12) & 63];
        out += n > 1 ? kAlphabet[(block >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[block & 63] : '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> ferrant_base64_decode(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::string kept;
    for (char c : *text) {
        if (sextet(c) >= 0 || c == '=') kept += c;
    }
    const size_t padding = kept.size() - std::min(kept.find('='), kept.size());
    if (kept.empty() || kept.size() % 4 != 0 || padding > 2 ||
        kept.find_first_not_of('=', kept.size() - padding) != std::string::npos) {
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    out.reserve(kept.size() / 4 * 3);
    for (size_t i = 0; i < kept.size(); i += 4) {
        uint32_t block = 0;
        for (size_t j = 0; j < 4; ++j) {
            const int v = kept[i + j] == '=' ? 0 : sextet(kept[i + j]);
            block = (block << 6) | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<uint8_t>(block >> 16));
        out.push_back(static_cast<uint8_t>(block >> 8));
        out.push_back(static_cast<uint8_t>(block));
    }
    out.resize(out.size() - padding);
    return out;
}

}  // namespace ferrant
