#include "PlistReader.h"

#include "KestromBase/QANPlistReader.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include <plist/plist.h>

namespace kestrom::detail {
namespace {

// Property lists on the platform date from 2001-01-01 00:00:00 UTC.
constexpr int64_t kPlistEpochOffset = 978307200;
// Larger files are not property lists we read.
constexpr std::size_t kMaxPlistBytes = 16 * 1024 * 1024;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

nlohmann::json toJson(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Negative integers are kept as their two's complement.
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return static_cast<int64_t>(value);
            }
            return value;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_STRING: {
            char* value = nullptr;
            plist_get_string_val(node, &value);
            std::string text = value ? value : "";
            std::free(value);
            return text;
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            const std::time_t unix = static_cast<std::time_t>(seconds + kPlistEpochOffset);
            std::tm utc{};
            char text[32] = "";
            if (gmtime_r(&unix, &utc)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
            return std::string(text);
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            nlohmann::json array = nlohmann::json::array();
            for (uint64_t i = 0; i < length; ++i) array.push_back(static_cast<uint8_t>(bytes[i]));
            std::free(bytes);
            return array;
        }
        case PLIST_ARRAY: {
            nlohmann::json array = nlohmann::json::array();
            const uint32_t size = plist_array_get_size(node);
            for (uint32_t i = 0; i < size; ++i)
                array.push_back(toJson(plist_array_get_item(node, i)));
            return array;
        }
        case PLIST_DICT: {
            nlohmann::json object = nlohmann::json::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!key) break;
                object[key] = value ? toJson(value) : nlohmann::json();
                std::free(key);
            }
            std::free(it);
            return object;
        }
        default:
            return nlohmann::json();
    }
}

}  // namespace

std::optional<nlohmann::json> readPlistDictionary(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxPlistBytes) return std::nullopt;
    }
    if (in.bad() || bytes.empty()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    std::unique_ptr<void, PlistFree> owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    return toJson(root);
}

}  // namespace kestrom::detail

std::optional<nlohmann::json> QANPlistReader::readDictionary(const std::filesystem::path& file) {
    return kestrom::detail::readPlistDictionary(file);
}
