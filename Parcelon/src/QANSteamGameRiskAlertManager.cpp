#include "Parcelon/QANSteamGameRiskAlertManager.h"

#include <string_view>

std::string QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(
    const std::optional<std::string>& pkgName) {
    if (!pkgName) return "";
    constexpr std::string_view local = kLocalSteamPrefix;
    if (std::string_view(*pkgName).substr(0, local.size()) != local) return *pkgName;
    return kOnlineSteamPrefix + pkgName->substr(local.size());
}
