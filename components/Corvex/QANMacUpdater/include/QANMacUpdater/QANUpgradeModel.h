#pragma once
// The facade's copy of a target's gray-release update configuration.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "upgrade/LUUpgradeModel.h"

struct QANUpgradeModel {
    std::shared_ptr<LUPackageBasicInfo> apkBasicInfo;  // shared with the upgrade SDK's model
    std::optional<std::map<std::string, std::string>> extra;
    std::string title;
    std::string theNewFeature;
    std::optional<int64_t> updateStrategy;
    std::string tacticsId;
    int64_t status = 0;

    static QANUpgradeModel from(const LUUpgradeModel& model);
    // "QANUpgradeModel={...}"; a missing package or extra shows as empty values.
    std::string description() const;
};
