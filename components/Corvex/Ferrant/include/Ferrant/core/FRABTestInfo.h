#pragma once
// The experiment (gray policy) data of one configuration value.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Ferrant/core/FRConfigServerPullRecords.h"
#include "tessel/TesselObject.h"

namespace ferrant {

struct FRABTestInfo {
    int32_t sGrayPolicyId = 0;
    std::optional<std::string> expName;
    int32_t bucket = 0;
    int32_t moduleBuckets = 0;
    float percentage = 0;
    std::optional<nlohmann::json> params;  // string-keyed map
    std::optional<std::string> assignment;

    static FRABTestInfo fromGrayPolicyInfo(const FRGrayPolicyInfo& policy);

    // Keyed archive in the tagged encoding; `params` is kept as its JSON text.
    tessel::Bytes archive() const;
    static std::optional<FRABTestInfo> unarchive(const tessel::Bytes& bytes,
                                                 std::string* error = nullptr);

    bool operator==(const FRABTestInfo&) const = default;
};

}  // namespace ferrant
