#include "StorvaneMainWindow/QANMainNavigationItem.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::json;

struct Case {
    const char* name;
    std::string identifier;
    Json extra;
    std::optional<std::string> page;  // none: no item
    Json kept;
};

const Json kEverything = {{"package_name", "com.example.game"},
                          {"parentCateId", 1},
                          {"allGamesOnlyMode", true},
                          {"rank_type", "hot"},
                          {"tag_id", 7},
                          {"tag_type", "t"},
                          {"tag_name", "休闲"},
                          {"resource_pos", 3},
                          {"url", "https://www.velmora.com/act?id=1"},
                          {"keyword", "C++"},
                          {"source", "push"},
                          {"t0", 1700000000}};

class NavigationItemTable : public ::testing::TestWithParam<Case> {};

TEST_P(NavigationItemTable, KeepsWhatThePageReads) {
    const Case& c = GetParam();
    auto item = QANMainNavigationItem::itemForMainNavigationIdentifier(c.identifier, c.extra);
    if (!c.page) {
        EXPECT_FALSE(item.has_value());
        return;
    }
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->identifier, *c.page);
    EXPECT_EQ(item->extras, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, NavigationItemTable,
    ::testing::Values(
        Case{"plain_page_keeps_source_and_t0",
             "rank",
             kEverything,
             "rank",
             {{"source", "push"}, {"t0", 1700000000}}},
        Case{"detail",
             "detail",
             kEverything,
             "detail",
             {{"package_name", "com.example.game"},
              {"parentCateId", 1},
              {"source", "push"},
              {"t0", 1700000000}}},
        Case{"detail_prefix_is_detail",
             "detail_42",
             {{"package_name", "a.b"}},
             "detail",
             {{"package_name", "a.b"}}},
        Case{"detail_without_package", "detail", {{"source", "push"}}, std::nullopt, {}},
        Case{"detail_with_empty_package", "detail", {{"package_name", ""}}, std::nullopt, {}},
        Case{"detail_with_number_package", "detail", {{"package_name", 5}}, std::nullopt, {}},
        Case{"game",
             "game",
             kEverything,
             "game",
             {{"allGamesOnlyMode", true}, {"source", "push"}, {"t0", 1700000000}}},
        Case{"rank_detail",
             "rankDetail",
             kEverything,
             "rankDetail",
             {{"rank_type", "hot"},
              {"tag_id", 7},
              {"tag_type", "t"},
              {"tag_name", "休闲"},
              {"resource_pos", 3},
              {"source", "push"},
              {"t0", 1700000000}}},
        Case{"activity",
             "activity",
             {{"url", "https://a.example/x"}, {"other", 1}},
             "activity",
             {{"url", "https://a.example/x"}}},
        Case{"activity_without_url", "activity", {{"source", "x"}}, std::nullopt, {}},
        Case{"activity_with_empty_url", "activity", {{"url", ""}}, std::nullopt, {}},
        Case{"activity_with_invalid_url", "activity", {{"url", "not a url"}}, std::nullopt, {}},
        Case{"search_result_keeps_all", "searchResult", kEverything, "searchResult", kEverything},
        Case{"about_keeps_all", "about", {{"from", "menu"}}, "about", {{"from", "menu"}}},
        Case{"extras_not_an_object", "placeholder", Json::array({1}), "placeholder",
             Json::object()},
        Case{"empty_identifier", "", kEverything, std::nullopt, {}},
        Case{"unknown_identifier", "settings", kEverything, std::nullopt, {}},
        Case{"identifiers_are_case_sensitive", "Rank", {}, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
