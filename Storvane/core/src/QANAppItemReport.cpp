#include "StorvaneCore/QANAppItemReport.h"

#include "StorvanePackages/InstallApkInfo.h"

nlohmann::json QANAppItemReport::reportParams(const QANAppItem& item) {
    nlohmann::json params = nlohmann::json::object();
    if (item.appId) params["appid"] = *item.appId;
    if (item.pkgName) params["pkgname"] = *item.pkgName;
    if (item.name) params["appname"] = *item.name;
    if (item.gameType) params["game_type"] = *item.gameType;
    params["app_category"] = item.parentCateId.value_or(0) == -1 ? "软件" : "游戏";
    params["format_type"] = isExeApp(item.pkgName, item.gameType) ? "exe" : "apk";
    return params;
}

bool QANAppItemReport::isExeApp(const std::optional<std::string>& pkgName,
                                const std::optional<int64_t>& gameType) {
    return InstallApkInfo::isExePkgName(pkgName.value_or("")) || gameType.value_or(0) == 23;
}
