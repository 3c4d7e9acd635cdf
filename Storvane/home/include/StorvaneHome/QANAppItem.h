#pragma once
// One app of a store page (a card's item), as the page data gives it.
//
//   QANAppItem item;
//   item.pkgName = "com.example.game";
//   item.gameType = 1;

#include <cstdint>
#include <optional>
#include <string>

struct QANAppItem {
    std::optional<int64_t> appId;
    std::optional<std::string> pkgName;
    std::optional<std::string> name;
    std::optional<int64_t> gameType;
    std::optional<int64_t> parentCateId;
};
