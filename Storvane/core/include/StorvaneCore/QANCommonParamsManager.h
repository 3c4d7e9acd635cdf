#pragma once
// The parameters every page-data request of the store carries.
//
//   nlohmann::json strings = QANCommonParamsManager::getCommonListSParams();
//   // {"region": "CN", "supplyId": <market channel>, "architecture": "ARM64"}

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QANApkStateManager;

class QANCommonParamsManager {
  public:
    // What the parameters come from; every empty member takes the running program's.
    struct Environment {
        std::function<std::string()> marketChannel;  // QANHttpParamsManager::getMarketChannel
        QANApkStateManager* stateManager = nullptr;  // installed apps
    };
    static void setEnvironment(Environment environment);

    static std::string region() { return "CN"; }
    static std::string supplyId();
    static std::string architecture() { return "ARM64"; }
    static std::string channelId() { return ""; }
    static std::string mediaType() { return ""; }
    static int64_t international() { return 0; }
    static int64_t clientType() { return 0; }
    static int64_t oemType() { return 0; }
    static int64_t multiOaidSwitch() { return 2; }

    static nlohmann::json getCommonListSParams();
    static nlohmann::json getCommonListIParams();

    static std::vector<std::string> installedPkgNames();
    static std::vector<int64_t> installedAppIds();
};
