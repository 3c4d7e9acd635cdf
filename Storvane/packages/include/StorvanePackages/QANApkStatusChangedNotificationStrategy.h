#pragma once
// Turns the notice that an engine app's window came to the front (or left it) into the
// download engine's bandwidth scene of that app.
//
//   QANApkStatusChangedNotificationStrategy strategy;
//   strategy.handleNotificationWithUserInfo(
//       {{"packageName", "com.example.game"}, {"isKey", "1"}, {"isGame", "1"}});
//
// Scenes: 4 a game in front, 3 a video app in front (as the bandwidth configuration lists
// them), 2 any other app in front. The download engine does not shape bandwidth by scene yet,
// so the scene is only identified and logged. Main thread.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class QANApkStatusChangedNotificationStrategy {
  public:
    static constexpr int64_t kGeneralScene = 2;
    static constexpr int64_t kVideoScene = 3;
    static constexpr int64_t kGameScene = 4;

    // Reads "packageName", "isKey" and "isGame" as text; without a package name does nothing.
    void handleNotificationWithUserInfo(const nlohmann::json& userInfo);
    static int64_t identifySceneWithPackageName(const std::string& packageName,
                                                const std::string& isGame);
};
