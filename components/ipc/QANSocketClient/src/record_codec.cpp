#include "record_codec.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <system_error>

#include "qan/text/json_string.h"
#include "qan/text/utf8.h"

namespace piplet::record {

namespace {

void appendInteger(std::string& out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Reads one record in the plain form. Every method returns false as soon as the text leaves
// that form; the caller then hands the whole text to the JSON library.
class PlainReader {
  public:
    explicit PlainReader(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()) {}

    bool read(Read& out) {
        bool hasType = false;
        bool hasAction = false;
        skipSpace();
        if (!object([&](const std::string& key) { return member(key, out, hasType, hasAction); })) {
            return false;
        }
        skipSpace();
        // Without type and action the library's reader names what is missing.
        return p_ == end_ && hasType && hasAction;
    }

  private:
    // A later member of the same key replaces an earlier one, as in the library's object.
    bool member(const std::string& key, Read& out, bool& hasType, bool& hasAction) {
        QANSocketMsgData& msg = out.msg;
        if (key == "type") return hasType = string(msg.type);
        if (key == "action") return hasAction = string(msg.action);
        if (key == "from") return out.hasFrom = string(msg.from);
        if (key == "to") return out.hasTo = string(msg.to);
        if (key == "request_id") return string(msg.request_id);
        // A string here means reading decimal text, which the library path does.
        if (key == "error_code") return integer(msg.error_code);
        if (key == "timeout_ms") return integer(msg.timeout_ms);
        if (key == "info") {
            std::map<std::string, std::string> info;
            if (!object([&](const std::string& name) { return string(info[name]); })) return false;
            msg.info = std::move(info);
            return true;
        }
        // "pid" and unknown members are read past; the record never takes the sender's pid.
        std::string ignoredText;
        int64_t ignoredNumber = 0;
        return p_ < end_ && *p_ == '"' ? string(ignoredText) : integer(ignoredNumber);
    }

    // `{ "key": value, ... }`, calling member(key) at each value.
    template <class Member>
    bool object(const Member& member) {
        if (!consume('{')) return false;
        skipSpace();
        if (consume('}')) return true;
        std::string key;
        do {
            skipSpace();
            if (!string(key)) return false;
            skipSpace();
            if (!consume(':')) return false;
            skipSpace();
            if (!member(key)) return false;
            skipSpace();
        } while (consume(','));
        return consume('}');
    }

    bool string(std::string& out) {
        if (!consume('"')) return false;
        out.clear();
        const char* unchanged = p_;
        bool ascii = true;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++p_;
                continue;
            }
            ascii = ascii && c < 0x80;
            if (c == '"') {
                out.append(unchanged, p_);
                ++p_;
                // Escapes add only ASCII, so the decoded text is UTF-8 exactly when the raw is.
                return ascii || qan::text::isValidUtf8(out);
            }
            if (c < 0x20) return false;
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(unchanged, p_);
            if (!escape(out)) return false;
            unchanged = p_;
        }
        return false;
    }

    // Decodes the escape at p_ and steps past it. \u escapes are taken only for ASCII, as the
    // writer makes them for control characters; the rest (surrogates above all) are the library's.
    bool escape(std::string& out) {
        if (end_ - p_ < 2) return false;
        if (p_[1] == 'u') {
            if (end_ - p_ < 6 || p_[2] != '0' || p_[3] != '0' || p_[4] < '0' || p_[4] > '7') {
                return false;
            }
            const int low = hexValue(p_[5]);
            if (low < 0) return false;
            out += static_cast<char>((p_[4] - '0') << 4 | low);
            p_ += 6;
            return true;
        }
        const char plain = unescape(p_[1]);
        if (plain == 0) return false;
        out += plain;
        p_ += 2;
        return true;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    static char unescape(char c) {
        switch (c) {
            case '"':
                return '"';
            case '\\':
                return '\\';
            case '/':
                return '/';
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return 0;
        }
    }

    // -?(0|[1-9][0-9]*) within 64 bits; fractions, exponents and larger numbers are the
    // library's.
    bool integer(int64_t& out) {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        const char* digits = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        if (p_ == digits || (*digits == '0' && p_ - digits > 1)) return false;
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        const auto [end, error] = std::from_chars(start, p_, out);
        return error == std::errc() && end == p_;
    }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    bool consume(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    const char* p_;
    const char* const end_;
};

}  // namespace

std::optional<std::string> writePlain(const QANSocketMsgData& msg) {
    std::string out;
    out.reserve(160 + msg.action.size() + msg.from.size() + msg.to.size());
    // Members in byte order of their keys, as the library's object keeps them.
    out += "{\"action\":";
    if (!qan::text::appendJsonString(out, msg.action)) return std::nullopt;
    if (msg.error_code != 0) {
        out += ",\"error_code\":";
        appendInteger(out, msg.error_code);
    }
    out += ",\"from\":";
    if (!qan::text::appendJsonString(out, msg.from)) return std::nullopt;
    if (msg.info) {
        out += ",\"info\":{";
        bool first = true;
        for (const auto& [key, value] : *msg.info) {
            if (!first) out += ',';
            first = false;
            if (!qan::text::appendJsonString(out, key)) return std::nullopt;
            out += ':';
            if (!qan::text::appendJsonString(out, value)) return std::nullopt;
        }
        out += '}';
    }
    out += ",\"pid\":";
    appendInteger(out, msg.pid);
    if (!msg.request_id.empty()) {
        out += ",\"request_id\":";
        if (!qan::text::appendJsonString(out, msg.request_id)) return std::nullopt;
    }
    if (msg.timeout_ms >= 1) {
        out += ",\"timeout_ms\":";
        appendInteger(out, msg.timeout_ms);
    }
    out += ",\"to\":";
    if (!qan::text::appendJsonString(out, msg.to)) return std::nullopt;
    out += ",\"type\":";
    if (!qan::text::appendJsonString(out, msg.type)) return std::nullopt;
    out += '}';
    return out;
}

std::optional<Read> readPlain(std::string_view text) {
    Read read;
    if (!PlainReader(text).read(read)) return std::nullopt;
    return read;
}

}  // namespace piplet::record
