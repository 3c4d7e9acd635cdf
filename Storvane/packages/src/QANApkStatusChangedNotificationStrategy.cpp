#include "StorvanePackages/QANApkStatusChangedNotificationStrategy.h"

#include "KestromDownload/QANAria2BandwidthConfig.h"
#include "QANMacLog/QANMacLogC.h"

#define STRATEGY_LOG(...)                                                                       \
    QANMacLogC_Logf(2, "QANApkStatusChangedNotificationStrategy", __FILE__, __func__, __LINE__, \
                    __VA_ARGS__)

namespace {

std::string textFor(const nlohmann::json& userInfo, const char* key) {
    if (!userInfo.is_object()) return {};
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

int64_t QANApkStatusChangedNotificationStrategy::identifySceneWithPackageName(
    const std::string& packageName, const std::string& isGame) {
    if (isGame == "1") return kGameScene;
    if (QANAria2BandwidthConfig::sharedManager().isVideoAppWithPkgName(packageName))
        return kVideoScene;
    return kGeneralScene;
}

void QANApkStatusChangedNotificationStrategy::handleNotificationWithUserInfo(
    const nlohmann::json& userInfo) {
    STRATEGY_LOG("apk子应用前后台状态变化: %@",
                 userInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    const std::string packageName = textFor(userInfo, "packageName");
    if (packageName.empty()) return;
    const std::string isKey = textFor(userInfo, "isKey");
    const std::string isGame = textFor(userInfo, "isGame");
    const std::string scene =
        QANAria2BandwidthConfig::nameForAppState(identifySceneWithPackageName(packageName, isGame));
    if (isKey == "1") {
        STRATEGY_LOG("子应用进入前台识别: packageName=%@, isGame=%@, 场景=%@", packageName.c_str(),
                     isGame.c_str(), scene.c_str());
    } else {
        STRATEGY_LOG("子应用退出前台: packageName=%@, 场景=%@", packageName.c_str(), scene.c_str());
    }
}
