#include <cstdint>

#include "GHOS_Diagnose/GHOSUtf8Text.h"
#include "qan/text/utf8.h"

namespace ghos {
namespace {

struct CodePoint {
    uint32_t value = 0;
    size_t bytes = 1;
    bool valid = false;
};

CodePoint decode(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t bytes = 0;
    uint32_t value = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) return {lead, 1, true};
    if ((lead & 0xE0) == 0xC0) {
        bytes = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        bytes = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        bytes = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    if (at + bytes > text.size()) return {};
    for (size_t i = 1; i < bytes; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < minimum || value > 0x10FFFF || surrogate) return {};
    return {value, bytes, true};
}

bool isCombining(uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D;
}

}  // namespace

bool isValidUtf8(std::string_view text) { return qan::text::isValidUtf8(text); }

std::string truncateEmojiUnicodeForRawString(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const CodePoint base = decode(text, at);
        size_t end = at + base.bytes;
        size_t units = base.valid && base.value >= 0x10000 ? 2 : 1;
        if (base.valid) {
            while (end < text.size()) {
                const CodePoint mark = decode(text, end);
                if (!mark.valid || !isCombining(mark.value)) break;
                end += mark.bytes;
                units += mark.value >= 0x10000 ? 2 : 1;
            }
        }
        if (units >= 2) return std::string(text.substr(0, end));
        at = end;
    }
    return {};
}

}  // namespace ghos
