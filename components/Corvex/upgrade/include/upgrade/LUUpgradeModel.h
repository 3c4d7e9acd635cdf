#pragma once
// The gray-release update configuration of one target, as the release service sends it (JSON).
//
//   QANError error;
//   if (auto model = LUUpgradeModel::fromJson(text, &error)) use(model->apkBasicInfo->plistUrl);

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

struct LUClientInfo {
    std::string title;
    std::string theDescription;
};

struct LUPackageBasicInfo {
    std::string pkgName;
    std::string md5;
    std::string version;
    std::string buildNoStr;
    std::string downloadUrl;
    int64_t pkgSize = 0;
    std::string plistUrl;  // the feed address
};

struct LUUpgradeModel {
    LUClientInfo clientInfo;
    int64_t status = 0;
    std::shared_ptr<LUPackageBasicInfo> apkBasicInfo;
    std::optional<std::map<std::string, std::string>> extra;
    std::optional<int64_t> updateStrategy;
    std::string tacticsId;

    // None, with error 5004 of the upgrade domain, when the text is not a JSON object.
    static std::optional<LUUpgradeModel> fromJson(const std::string& text, QANError* error);
};
