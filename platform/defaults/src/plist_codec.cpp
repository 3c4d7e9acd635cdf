#include "plist_codec.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include <plist/plist.h>

namespace qan::defaults {
namespace {

// Deeper nesting than any real preferences file; keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<Value> fromNode(plist_t node, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // The library stores every integer in 64 bits; read back as two's complement.
            return Value(static_cast<std::int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            std::string text = s ? s : "";
            std::free(s);
            return Value(std::move(text));
        }
        case PLIST_DATA: {
            char* data = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &data, &length);
            Bytes bytes(data, data + length);
            std::free(data);
            return Value(std::move(bytes));
        }
        case PLIST_ARRAY: {
            Array array;
            const uint32_t n = plist_array_get_size(node);
            array.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto item = fromNode(plist_array_get_item(node, i), depth + 1, error);
                if (!item) return std::nullopt;
                array.push_back(std::move(*item));
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t child = nullptr;
                plist_dict_next_item(node, it, &key, &child);
                if (!child) {
                    std::free(key);
                    break;
                }
                std::string name = key ? key : "";
                std::free(key);
                auto item = fromNode(child, depth + 1, error);
                if (!item) {
                    std::free(it);
                    return std::nullopt;
                }
                dict.insert_or_assign(std::move(name), std::move(*item));
            }
            std::free(it);
            return Value(std::move(dict));
        }
        case PLIST_DATE:
            error = "dates are not supported";
            return std::nullopt;
        default:
            error = "unsupported value type";
            return std::nullopt;
    }
}

plist_t toNode(const Value& value, int depth, std::string& error);

struct NodeMaker {
    int depth;
    std::string& error;

    plist_t operator()(bool b) const { return plist_new_bool(b ? 1 : 0); }
    plist_t operator()(std::int64_t i) const {
        // The XML writer prints 8-byte integers as signed, so negatives survive the round trip.
        return plist_new_uint(static_cast<uint64_t>(i));
    }
    plist_t operator()(double d) const { return plist_new_real(d); }
    plist_t operator()(const std::string& s) const {
        if (s.find('\0') != std::string::npos) {
            error = "text values must not contain NUL";
            return nullptr;
        }
        return plist_new_string(s.c_str());
    }
    plist_t operator()(const Bytes& b) const {
        return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    plist_t operator()(const Array& a) const {
        PlistPtr array(plist_new_array());
        for (const auto& item : a) {
            plist_t child = toNode(item, depth + 1, error);
            if (!child) return nullptr;
            plist_array_append_item(array.get(), child);
        }
        return array.release();
    }
    plist_t operator()(const Dictionary& d) const {
        PlistPtr dict(plist_new_dict());
        for (const auto& [key, item] : d) {
            if (key.find('\0') != std::string::npos) {
                error = "keys must not contain NUL";
                return nullptr;
            }
            plist_t child = toNode(item, depth + 1, error);
            if (!child) return nullptr;
            plist_dict_set_item(dict.get(), key.c_str(), child);
        }
        return dict.release();
    }
};

plist_t toNode(const Value& value, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return nullptr;
    }
    return std::visit(NodeMaker{depth, error}, value.storage());
}

}  // namespace

bool decodePlist(std::string_view xml, Dictionary& out, std::string& error) {
    if (xml.size() > std::numeric_limits<uint32_t>::max()) {
        error = "file too large";
        return false;
    }
    plist_t raw = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &raw);
    PlistPtr root(raw);
    if (!root) {
        error = "not an XML property list";
        return false;
    }
    if (plist_get_node_type(root.get()) != PLIST_DICT) {
        error = "the top level is not a dictionary";
        return false;
    }
    auto value = fromNode(root.get(), 0, error);
    if (!value) return false;
    out = std::move(*value->get<Dictionary>());
    return true;
}

bool encodePlist(const Dictionary& values, std::string& xml, std::string& error) {
    PlistPtr root(toNode(Value(values), 0, error));
    if (!root) return false;
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &text, &length);
    if (!text) {
        error = "could not write the property list";
        return false;
    }
    xml.assign(text, length);
    plist_to_xml_free(text);
    return true;
}

}  // namespace qan::defaults
