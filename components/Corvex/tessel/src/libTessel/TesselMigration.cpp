#define TESSEL_LOG_SOURCE "Tessel"

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "qan/defaults/value.h"
#include "tessel/TesselLog.h"
#include "tessel/libTessel/Tessel.h"

namespace {

using qan::defaults::Array;
using qan::defaults::Dictionary;
using qan::defaults::Value;

// Only what the archived-value set can hold: lists of texts and maps of texts.
std::optional<tessel::Object> archivable(const Array& array) {
    std::vector<std::string> list;
    for (const Value& item : array) {
        const auto* text = item.get<std::string>();
        if (text == nullptr) {
            return std::nullopt;
        }
        list.push_back(*text);
    }
    return std::optional<tessel::Object>(std::in_place, std::in_place_type<tessel::ArchivedValue>,
                                         std::move(list));
}

std::optional<tessel::Object> archivable(const Dictionary& dictionary) {
    std::map<std::string, std::string> map;
    for (const auto& [key, item] : dictionary) {
        const auto* text = item.get<std::string>();
        if (text == nullptr) {
            return std::nullopt;
        }
        map.emplace(key, *text);
    }
    return std::optional<tessel::Object>(std::in_place, std::in_place_type<tessel::ArchivedValue>,
                                         std::move(map));
}

}  // namespace

size_t Tessel::migrateFromUserDefaultsDictionaryRepresentation(
    const qan::defaults::Dictionary& dic) {
    if (dic.empty()) {
        TesselInfo("migrate data fail, dic is nil or empty");
        return 0;
    }
    size_t count = 0;
    for (const auto& entry : dic) {
        // A named reference, not a structured binding: clang before 16 cannot capture those.
        const std::string& key = entry.first;
        const bool stored = std::visit(
            [this, &key](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    return setBool(v, key);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return setInt64(v, key);
                } else if constexpr (std::is_same_v<T, double>) {
                    return setDouble(v, key);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return setString(v, key);
                } else if constexpr (std::is_same_v<T, qan::defaults::Bytes>) {
                    return setData(v, key);
                } else {
                    auto archived = archivable(v);
                    if (!archived) {
                        TesselWarning("unknown type of key:%s", key.c_str());
                        return false;
                    }
                    return setObject(archived, key);
                }
            },
            entry.second.storage());
        count += stored ? 1 : 0;
    }
    return count;
}
