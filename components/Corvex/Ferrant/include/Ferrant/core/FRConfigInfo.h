#pragma once
// One configuration value as callers receive it: the key, the value text as the server sent
// it, its switch state, the experiment that produced it, with reads in the type the caller
// needs. A value is immutable once the manager hands it out (it replaces values, it never edits
// them), so reads take no lock.
//
//   auto info = ferrant::FRConfigInfo::create("k", "3.7", 1, nullptr, 0);
//   int64_t n = info->fr_intValue();   // 3
//   bool on = info->isSwitchOnDefault(false);  // true

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ferrant/core/FRABTestInfo.h"
#include "tessel/TesselObject.h"

namespace ferrant {

inline constexpr uint64_t FRSwitchStateOn = 1;
inline constexpr uint64_t FRSwitchStateOff = 2;

// A number read from a value text: integers keep their exact value.
using FRNumber = std::variant<int64_t, uint64_t, double>;

struct FRConfigInfo {
    int32_t conditionId = 0;
    std::string key;
    std::optional<std::string> configValue;
    std::shared_ptr<const FRABTestInfo> abTestInfo;
    int64_t hitSubTaskId = 0;
    uint64_t config_value_type = 0;
    uint64_t switchValue = 0;
    std::optional<std::string> debugInfo;
    // In memory only: not archived, false on a fresh or unarchived value.
    bool hasInvoteGetEvent = false;
    bool isNeedReport = false;

    // None for a missing or empty key; an empty value is stored as none.
    static std::optional<FRConfigInfo> create(const std::optional<std::string>& key,
                                              const std::optional<std::string>& value,
                                              uint64_t switchStatus,
                                              std::shared_ptr<const FRABTestInfo> abTestInfo,
                                              int64_t hitSubTaskId);

    // False when switched off (2), true when on (1), the default otherwise.
    bool isSwitchOnDefault(bool defaultValue) const;

    // The whole text as a decimal number ("." as the decimal separator, no grouping,
    // surrounding blanks allowed); none otherwise.
    std::optional<FRNumber> numberValue() const;
    // "true"/"yes" and "false"/"no" in any case, else whether the number is non-zero.
    bool boolValue() const;
    // Fractions are truncated toward zero; out-of-range numbers are clamped (a negative number
    // reads as 0 unsigned).
    int64_t fr_intValue() const;
    uint64_t uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    std::optional<std::string> stringValue() const { return configValue; }
    std::optional<std::vector<uint8_t>> dataValue() const;
    // A JSON array; none for anything else.
    std::optional<nlohmann::json> arrayValue() const;
    // A JSON object, or the one object of a one-element array; none for anything else.
    std::optional<nlohmann::json> mapValue() const;

    // "<key>: on=<switch>, t=<debugInfo>, st=<hitSubTaskId>".
    std::string description() const;

    // Keyed archive in the tagged encoding; the in-memory flags are not part of it.
    tessel::Bytes archive() const;
    // None, with the reason in `error`, for bytes that are not such an archive or lack a key.
    static std::optional<FRConfigInfo> unarchive(const tessel::Bytes& bytes,
                                                 std::string* error = nullptr);
};

}  // namespace ferrant
