#pragma once
// How the game platform's games are named: a Windows Steam game installed in the Windows
// engine has a local package name; the store's catalogue knows it by its online name.
//
//   QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(
//       "com.velmora.macexe.com.steampowered.steam.570")   // "com.velmora.steam.570"

#include <optional>
#include <string>

class QANSteamGameRiskAlertManager {
  public:
    static constexpr const char* kLocalSteamPrefix = "com.velmora.macexe.com.steampowered.steam.";
    static constexpr const char* kOnlineSteamPrefix = "com.velmora.steam.";

    // The local Steam prefix replaced by the online one; any other name unchanged; none gives
    // the empty string.
    static std::string onlinePkgNameFromLocalPkgName(const std::optional<std::string>& pkgName);
};
