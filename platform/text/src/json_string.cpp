#include "qan/text/json_string.h"

#include <array>

#include "qan/text/utf8.h"

namespace qan::text {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes the copy has to stop at: control characters, quote and backslash (escaped) and the
// bytes of characters beyond ASCII (the text then needs a UTF-8 check).
constexpr auto kStop = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    for (int c = 0x80; c < 0x100; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

const char* escapeOf(unsigned char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

}  // namespace

bool appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t unchanged = 0;  // start of the bytes not copied yet
    bool ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kStop[c]) continue;
        if (c >= 0x80) {
            ascii = false;
            continue;
        }
        out.append(text.data() + unchanged, i - unchanged);
        unchanged = i + 1;
        if (const char* escape = escapeOf(c)) {
            out += escape;
        } else {
            out += "\\u00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
    out.append(text.data() + unchanged, text.size() - unchanged);
    out += '"';
    return ascii || isValidUtf8(text);
}

}  // namespace qan::text
