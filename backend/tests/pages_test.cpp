// The store pages' data command (dynamicard_macqan) for each scene and layout, checked against
// the keys the page models read: components with card_id, data and report_info; app items with
// the catalogue's keys, URLs that serve the icon and a package of the stated md5 and size.

#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_test.h"
#include "qan_backend/hex_digest.h"

namespace qan_backend::testing {
namespace {

using nlohmann::json;

constexpr const char* kLumen = "com.velmora.sample.lumennotes";
constexpr const char* kTidepool = "com.velmora.sample.tidepool";
constexpr const char* kOrbit = "com.velmora.sample.orbithopper";
constexpr const char* kEmber = "com.velmora.macexe.embertactics";
constexpr const char* kHarbor = "com.velmora.sample.harborclock";

// A body as the store's command builder makes it.
json pageBody(const std::string& layout, int size, const json& listS = json::object(),
              const json& listI = json::object()) {
    json body = {{"bid", "qanmac"}, {"preview", false}, {"size", size},
                 {"offset", 0},     {"trace", false},   {"layout", layout}};
    json strings = json::object(), integers = json::object();
    for (const auto& [name, values] : listS.items()) strings[name] = {{"repStr", values}};
    for (const auto& [name, values] : listI.items()) integers[name] = {{"repInt", values}};
    if (!strings.empty()) body["listS"] = strings;
    if (!integers.empty()) body["listI"] = integers;
    return body;
}

class PagesTest : public BackendTest {
  protected:
    // The components of the answer, each checked for the keys every page model reads.
    json components(const std::string& scene, const json& body) {
        const Outcome outcome = sendV2(scene, body);
        EXPECT_FALSE(outcome.error) << describe(outcome.error.value_or(QANError{}));
        const json list = outcome.object()["data"].value("components", json());
        EXPECT_TRUE(list.is_array()) << outcome.object().dump();
        for (const json& component : list) {
            EXPECT_TRUE(component.value("card_id", json()).is_string()) << component.dump();
            EXPECT_TRUE(component.value("report_info", json()).is_object()) << component.dump();
            const json data = component.value("data", json());
            EXPECT_TRUE(data.value("itemData", json()).is_array()) << component.dump();
            EXPECT_TRUE(data.value("title", json()).is_string()) << component.dump();
            if (component["card_id"] != "CategorySelector" && component["card_id"] != "MenuConfig")
                for (const json& item : data["itemData"]) expectAppItem(item);
        }
        return list.is_array() ? list : json::array();
    }

    void expectAppItem(const json& item) {
        for (const char* key :
             {"app_id", "size", "version_code", "game_type", "parent_cate_id", "cate_id"})
            EXPECT_TRUE(item.value(key, json()).is_number_integer()) << key << " " << item.dump();
        for (const char* key : {"pkg_name", "name", "icon", "apk_url", "md5", "version_name"})
            EXPECT_TRUE(item.value(key, json()).is_string()) << key << " " << item.dump();
        EXPECT_EQ(item.value("status", json()), "1") << item.dump();  // listed, as a text
        checked_.insert(item.value("pkg_name", ""));
        if (served_.contains(item.value("apk_url", ""))) return;
        served_.insert(item.value("apk_url", ""));
        for (const char* url : {"icon", "apk_url"}) {
            const std::string target = item.value(url, "").substr(backend_->baseUrl().size());
            const HttpResult file = backend_->request("GET", target);
            EXPECT_EQ(file.status, 200) << target;
            if (std::string(url) == "apk_url") {
                EXPECT_EQ(hexDigest(EVP_md5(), file.body), item.value("md5", "")) << target;
                EXPECT_EQ(file.body.size(), item.value("size", 0u)) << target;
            }
        }
    }

    static std::vector<std::string> cardIds(const json& list) {
        std::vector<std::string> ids;
        for (const json& component : list) ids.push_back(component.value("card_id", ""));
        return ids;
    }
    static std::vector<std::string> packages(const json& component) {
        std::vector<std::string> names;
        for (const json& item : component["data"]["itemData"]) names.push_back(item["pkg_name"]);
        return names;
    }

    std::set<std::string> checked_, served_;
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST_F(PagesTest, AnEmptyLayoutGivesTheScenesCards) {
    const json detail = components(
        "detail_client", pageBody("", 7, {{"pkgname", {kOrbit}}}, {{"disable_wash_ad", {0}}}));
    ASSERT_THAT(cardIds(detail), ElementsAre("DetailCard", "DetailRelated"));
    EXPECT_THAT(packages(detail[0]), ElementsAre(kOrbit));
    EXPECT_THAT(packages(detail[1]), ElementsAre(kEmber));  // other games, not the app itself
    EXPECT_TRUE(detail[1]["data"]["data"].value("title", json()).is_string());

    const json software = components("app_pro", pageBody("", 10, {}, {{"library_type", {0}}}));
    ASSERT_THAT(cardIds(software), ElementsAre("AppBanner", "CategorySelector", "AppListFirst"));
    EXPECT_THAT(packages(software[2]), UnorderedElementsAre(kLumen, kTidepool, kHarbor));
    const json category = software[1]["data"]["itemData"][0];
    EXPECT_EQ(category.value("cate_id", ""), "201");
    EXPECT_TRUE(category.value("cate_name", json()).is_string());
    EXPECT_TRUE(category.value("cate_type", json()).is_number_integer());

    const json games = components("game_client", pageBody("", 10, {}, {{"library_type", {1}}}));
    ASSERT_THAT(cardIds(games), ElementsAre("GameBannerLeft", "GameBannerRight", "CategorySelector",
                                            "GameListFirst"));
    EXPECT_THAT(packages(games[0]), ElementsAre(kOrbit));
    EXPECT_THAT(packages(games[1]), ElementsAre(kEmber));
    EXPECT_THAT(packages(games[3]), UnorderedElementsAre(kOrbit, kEmber));
    const json withSubCategories = games[2]["data"]["itemData"][0];
    EXPECT_TRUE(withSubCategories["ext"]["sub_cate_list"].is_array());

    const json rank = components("rank_category", pageBody("", 50, {{"tag_name", {"游戏热门榜"}}},
                                                           {{"rank_type", {2}},
                                                            {"tag_id", {601}},
                                                            {"page_size", {20}},
                                                            {"only_show_uninstalled", {0}}}));
    ASSERT_THAT(cardIds(rank), ElementsAre("CategorySelector", "CategoryList"));
    const json tag = rank[0]["data"]["itemData"][0];
    EXPECT_EQ(tag.value("tag_id", 0), 601);
    EXPECT_TRUE(tag.value("tag_type", json()).is_number_integer());
    EXPECT_TRUE(tag.value("tag_name", json()).is_string());
    EXPECT_THAT(packages(rank[1]), UnorderedElementsAre(kOrbit, kEmber));
    EXPECT_EQ(rank[1]["data"].value("max_app_cnt", 0), 2);

    EXPECT_THAT(checked_, UnorderedElementsAre(kLumen, kTidepool, kOrbit, kEmber, kHarbor));
}

TEST_F(PagesTest, TheLayoutNamesTheCardsInItsOrder) {
    const std::string home =
        "RecomTopView|TodayActivity|TopTopicGame|TopTopicSoftware|RankFront1|RankFront2|"
        "RankFront3|RankFront4|GameTopic1|RecomPickSoftware|RecomPickSoftwareFilter|GameTopic2|"
        "RecomTopicSoftware";
    const json list = components("discovery_client", pageBody(home, 50));
    std::vector<std::string> wanted;
    for (size_t start = 0, bar; start <= home.size(); start = bar + 1) {
        bar = std::min(home.find('|', start), home.size());
        wanted.push_back(home.substr(start, bar - start));
    }
    EXPECT_EQ(cardIds(list), wanted);
    EXPECT_EQ(packages(list[0]).size(), 1u);  // the top view shows one app
    EXPECT_THAT(packages(list[2]), UnorderedElementsAre(kOrbit, kEmber));

    const json menu = components("root", pageBody("MenuConfig", 10));
    ASSERT_THAT(cardIds(menu), ElementsAre("MenuConfig"));
    const json entry = menu[0]["data"]["itemData"][0];
    EXPECT_TRUE(entry.value("mid", json()).is_number_integer());
    for (const char* key : {"label", "path", "eid", "iconUrl"})
        EXPECT_TRUE(entry.value(key, json()).is_string()) << key;
    EXPECT_EQ(
        backend_
            ->request("GET", entry["iconUrl"].get<std::string>().substr(backend_->baseUrl().size()))
            .status,
        200);

    const json hot =
        components("search", pageBody("SearchHotGame|SearchHotApp|SearchDefaultWord", 3));
    ASSERT_THAT(cardIds(hot), ElementsAre("SearchHotGame", "SearchHotApp", "SearchDefaultWord"));
    EXPECT_THAT(packages(hot[0]), UnorderedElementsAre(kOrbit, kEmber));
    EXPECT_THAT(packages(hot[1]), UnorderedElementsAre(kLumen, kTidepool, kHarbor));
}

TEST_F(PagesTest, ListsFilterByTheBodysLists) {
    struct Case {
        const char* name;
        std::string scene;
        json body;
        std::vector<std::string> packages;
    };
    const Case cases[] = {
        {"app information by package",
         "datasource",
         pageBody("AppInfo", 7, {{"pkgname", {kHarbor, kLumen}}, {"channel_id", {""}}}),
         {kLumen, kHarbor}},
        {"keyword in the name, any case",
         "search",
         pageBody("SearchRelatedWords", 1, {{"keyword", {"ORBIT"}}}),
         {kOrbit}},
        {"keyword in Chinese",
         "search",
         pageBody("SearchRelatedWords", 1, {{"keyword", {"时钟"}}}),
         {kHarbor}},
        {"category",
         "datasource",
         pageBody("GameList", 10, {{"sort_by", {"hot"}}},
                  {{"cate_id", {102}},
                   {"cate_type", {1}},
                   {"sub_cate_id", {0}},
                   {"limit", {20}},
                   {"page_index", {1}}}),
         {kEmber}},
        {"page beyond the list",
         "datasource",
         pageBody("GameList", 10, {}, {{"cate_id", {102}}, {"limit", {20}}, {"page_index", {2}}}),
         {}},
        {"tag of a pick card",
         "datasource",
         pageBody("RecomPickSoftware", 20, {}, {{"tag_type", {1}}, {"tag_id", {3002}}}),
         {kTidepool}},
        {"ranking pages",
         "rank_category",
         pageBody("CategoryList", 10, {},
                  {{"rank_type", {1}}, {"tag_id", {501}}, {"page_index", {2}}, {"page_size", {2}}}),
         {kHarbor}},
        {"size and offset",
         "datasource",
         [] {
             json body = pageBody("AppList", 1);
             body["offset"] = 1;
             return body;
         }(),
         {kTidepool}},
    };
    for (const auto& c : cases) {
        const json list = components(c.scene, c.body);
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(packages(list[0]), c.packages) << c.name;
    }
}

TEST_F(PagesTest, TheAppInformationIsWhatTheFetcherReads) {
    const json list = components(
        "datasource", pageBody("AppInfo", 15, {{"pkgname", {kEmber}}}, {{"download_type", {0}}}));
    ASSERT_EQ(list.size(), 1u);
    const json item = list[0]["data"]["itemData"][0];
    EXPECT_EQ(item.value("pkg_name", ""), kEmber);
    EXPECT_EQ(item.value("game_type", 0), 23);
    EXPECT_TRUE(item["pc_game_info"].is_object());
    EXPECT_THAT(item.value("apk_url", ""),
                ::testing::EndsWith("/packages/" + std::string(kEmber) + ".exe"));
    const HttpResult program =
        backend_->request("GET", "/packages/" + std::string(kEmber) + ".exe");
    EXPECT_EQ(program.body.substr(0, 2), "MZ");
    EXPECT_EQ(program.body.substr(0x40, 4), std::string("PE\0\0", 4));
}

}  // namespace
}  // namespace qan_backend::testing
