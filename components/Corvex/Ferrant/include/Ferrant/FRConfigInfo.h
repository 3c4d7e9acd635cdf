#pragma once
// One stored configuration record: the value text and the switch state of a key.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

inline constexpr int64_t FRSwitchValueOn = 1;
inline constexpr int64_t FRSwitchValueOff = 2;

struct FRConfigInfo {
    std::string key;
    std::string configValue;
    int64_t switchValue = 0;

    // "true"/"yes" (any case) are YES, "false"/"no" NO, otherwise the numeric value's truth.
    bool boolValue() const;

    // The stored form: {"value": text, "switch": n}. None for a record that is not one.
    nlohmann::json toJson() const;
    static std::optional<FRConfigInfo> fromJson(const std::string& key, const nlohmann::json& j);
};
