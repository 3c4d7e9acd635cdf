#include "StatEvent.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "JsonText.h"
#include "qan/text/json_string.h"

namespace qanmac_http {

namespace {

// A string as the JSON serialiser writes it: quoted, with the same escapes. Text that is not
// UTF-8 is left to the serialiser itself, which replaces the malformed bytes.
void appendString(std::string& out, const std::string& text) {
    const size_t before = out.size();
    if (qan::text::appendJsonString(out, text)) return;
    out.resize(before);
    out += lenientJson(nlohmann::json(text));
}

template <class Integer>
void appendInteger(std::string& out, Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendValue(std::string& out, const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            out += "null";
            break;
        case nlohmann::json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::number_integer:
            appendInteger(out, value.get<int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            appendInteger(out, value.get<uint64_t>());
            break;
        case nlohmann::json::value_t::string:
            appendString(out, value.get_ref<const std::string&>());
            break;
        default:  // objects, arrays, floating-point numbers
            out += lenientJson(value);
    }
}

}  // namespace

void StatEvent::set(std::string key, nlohmann::json value) {
    fields_.emplace_back(std::move(key), std::move(value));
}

std::vector<size_t> StatEvent::order() const {
    std::vector<size_t> indices(fields_.size());
    std::iota(indices.begin(), indices.end(), size_t{0});
    std::stable_sort(indices.begin(), indices.end(),
                     [this](size_t a, size_t b) { return fields_[a].first < fields_[b].first; });
    std::vector<size_t> last;
    last.reserve(indices.size());
    for (const size_t index : indices) {
        if (!last.empty() && fields_[last.back()].first == fields_[index].first) {
            last.back() = index;  // stable: the later field of a key comes later
        } else {
            last.push_back(index);
        }
    }
    return last;
}

std::string StatEvent::text() const {
    std::string out;
    out.reserve(64 + 40 * fields_.size());
    out += '{';
    bool first = true;
    for (const size_t index : order()) {
        if (!first) out += ',';
        first = false;
        appendString(out, fields_[index].first);
        out += ':';
        appendValue(out, fields_[index].second);
    }
    out += '}';
    return out;
}

nlohmann::json StatEvent::toJson() const {
    nlohmann::json event = nlohmann::json::object();
    for (const size_t index : order()) event[fields_[index].first] = fields_[index].second;
    return event;
}

}  // namespace qanmac_http
