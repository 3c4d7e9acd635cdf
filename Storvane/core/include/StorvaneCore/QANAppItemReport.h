#pragma once
// The report parameters of a store app item, which detail views, list pages and booking
// buttons attach to their reports.
//
//   nlohmann::json params = QANAppItemReport::reportParams(item);
//   // {"appid": 7, "pkgname": "...", "appname": "...", "game_type": 1,
//   //  "app_category": "游戏", "format_type": "apk"}

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "StorvaneHome/QANAppItem.h"

class QANAppItemReport {
  public:
    static nlohmann::json reportParams(const QANAppItem& item);
    // A Windows program: the package name's prefix or game type 23.
    static bool isExeApp(const std::optional<std::string>& pkgName,
                         const std::optional<int64_t>& gameType);
};
