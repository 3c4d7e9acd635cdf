#include "Parcelon/QANSteamGameRiskAlertManager.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

TEST(QANSteamGameRiskAlertManager, OnlineNames) {
    const struct {
        std::optional<std::string> local;
        std::string online;
    } cases[] = {
        {"com.velmora.macexe.com.steampowered.steam.570", "com.velmora.steam.570"},
        {"com.velmora.macexe.com.steampowered.steam.", "com.velmora.steam."},
        {"com.velmora.macexe.notepad", "com.velmora.macexe.notepad"},
        {"com.example.game", "com.example.game"},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(c.local), c.online)
            << c.local.value_or("(none)");
    }
}
