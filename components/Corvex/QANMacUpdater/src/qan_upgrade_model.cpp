#include <nlohmann/json.hpp>

#include "QANMacUpdater/QANUpgradeModel.h"

QANUpgradeModel QANUpgradeModel::from(const LUUpgradeModel& model) {
    QANUpgradeModel copy;
    copy.apkBasicInfo = model.apkBasicInfo;
    copy.extra = model.extra;
    copy.title = model.clientInfo.title;
    copy.theNewFeature = model.clientInfo.theDescription;
    copy.updateStrategy = model.updateStrategy;
    copy.tacticsId = model.tacticsId;
    copy.status = model.status;
    return copy;
}

std::string QANUpgradeModel::description() const {
    const LUPackageBasicInfo info = apkBasicInfo ? *apkBasicInfo : LUPackageBasicInfo{};
    const nlohmann::json shown{
        {"pkgName", info.pkgName},
        {"md5", info.md5},
        {"version", info.version},
        {"buildNoStr", info.buildNoStr},
        {"downloadUrl", info.downloadUrl},
        {"pkgSize", info.pkgSize},
        {"plistUrl", info.plistUrl},
        {"extra", extra ? nlohmann::json(*extra) : nlohmann::json::object()},
        {"tacticsId", tacticsId},
        {"status", status},
    };
    return "QANUpgradeModel=" + shown.dump();
}
