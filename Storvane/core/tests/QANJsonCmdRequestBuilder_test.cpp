#include "StorvaneCore/QANJsonCmdRequestBuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacHttp/QANMacJsonCmdRequest.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANCommonParamsManager.h"
#include "StorvaneCore/QANJsonCmdPackageNameRewrite.h"
#include "StorvanePackages/QANApkStateManager.h"

namespace {

using nlohmann::json;
constexpr const char* kSteamLocal = "com.velmora.macexe.com.steampowered.steam.570";
constexpr const char* kSteamOnline = "com.velmora.steam.570";

class BuilderTest : public ::testing::Test {
  protected:
    BuilderTest() {
        QANCommonParamsManager::setEnvironment({[] { return std::string("2100200129"); }, &store});
    }
    ~BuilderTest() override { QANCommonParamsManager::setEnvironment({}); }

    void install(const std::string& pkg, const std::string& appId) {
        QANApkInfoModel model(pkg, QANApkStateInstalled);
        model.name = pkg;
        model.appId = appId;
        store.insertOrUpdateApkState(model);
    }

    storvane::testing::StoreTestEnvironment env;
    QANApkStateManager store;
};

TEST_F(BuilderTest, Bodies) {
    const struct {
        const char* name;
        std::function<void(QANJsonCmdRequestBuilder&)> build;
        json body;
    } cases[] = {
        {"fresh",
         [](auto&) {},
         {{"bid", "qanmac"}, {"preview", false}, {"size", 10}, {"offset", 0}, {"trace", false}}},
        {"paging and layout",
         [](auto& b) {
             b.setSize(15).setOffset(30).setPreview(true).setTrace(true).setLayout("A|B");
         },
         {{"bid", "qanmac"},
          {"preview", true},
          {"size", 15},
          {"offset", 30},
          {"trace", true},
          {"layout", "A|B"}}},
        {"absent layout and empty names change nothing",
         [](auto& b) {
             b.setLayout(std::nullopt).putListS("", std::string("x")).putListI("", 1);
             b.setPkgName(std::string()).setKeyword(std::nullopt).setPkgNames({});
         },
         {{"bid", "qanmac"}, {"preview", false}, {"size", 10}, {"offset", 0}, {"trace", false}}},
        {"lists",
         [](auto& b) {
             b.putListS("pkgname", std::vector<std::string>{kSteamLocal, "com.a"})
                 .putListS("other", std::vector<std::string>{kSteamLocal})
                 .putListS("nothing", std::optional<std::string>())
                 .putListI("download_type", 0)
                 .putListI("tag_id", std::vector<int64_t>{1, 2})
                 .putListI("tag_id", std::vector<int64_t>{3})
                 .setBodyValue("x", "extra");
         },
         {{"bid", "qanmac"},
          {"preview", false},
          {"size", 10},
          {"offset", 0},
          {"trace", false},
          {"extra", "x"},
          {"listS",
           {{"pkgname", {{"repStr", {kSteamOnline, "com.a"}}}},
            {"other", {{"repStr", {kSteamLocal}}}},
            {"nothing", {{"repStr", json::array()}}}}},
          {"listI", {{"download_type", {{"repInt", {0}}}}, {"tag_id", {{"repInt", {3}}}}}}}},
    };
    for (const auto& c : cases) {
        auto builder = QANJsonCmdRequestBuilder::builder();
        c.build(builder);
        EXPECT_EQ(builder.buildBody(), c.body) << c.name;
    }
}

TEST_F(BuilderTest, StandardParameters) {
    json plain = QANJsonCmdRequestBuilder::builder().withStandardParams().buildBody();
    EXPECT_EQ(plain["listS"]["installed_list"]["repStr"], json::array());
    EXPECT_EQ(plain["listI"]["installed_appid_list"]["repInt"], json::array());
    EXPECT_EQ(plain["listS"]["region"]["repStr"], json({"CN"}));
    EXPECT_EQ(plain["listS"]["supplyId"]["repStr"], json({"2100200129"}));
    EXPECT_EQ(plain["listS"]["architecture"]["repStr"], json({"ARM64"}));
    EXPECT_EQ(plain["listI"]["multi_oaid_switch"]["repInt"], json({2}));
    EXPECT_EQ(plain["listI"]["international"]["repInt"], json({0}));

    install("com.done", "42");
    install(kSteamLocal, "570");
    json withApps = QANJsonCmdRequestBuilder::builder().withStandardParams().buildBody();
    EXPECT_EQ(withApps["listS"]["installed_list"]["repStr"], json({"com.done", kSteamOnline}));
    EXPECT_EQ(withApps["listI"]["installed_appid_list"]["repInt"], json({42, 570}));

    json appInfo = QANJsonCmdRequestBuilder::builder().withStandardParamsForAppInfo().buildBody();
    EXPECT_EQ(appInfo["listS"]["channel_id"]["repStr"], json({""}));
    EXPECT_EQ(appInfo["listS"]["media_type"]["repStr"], json({""}));
    EXPECT_FALSE(appInfo["listS"].contains("installed_list"));
    EXPECT_EQ(QANJsonCmdRequestBuilder::generateRequestId().size(), 36u);
}

TEST(QANJsonCmdPackageNameRewrite, OnlyVersionThreeBodies) {
    auto v3 = QANMacJsonCmdRequest::initV3WithApi("api", json::object());
    auto v2 = QANMacJsonCmdRequest::initV2WithApi("api", "scene", json::object());
    const struct {
        const char* name;
        const QANMacJsonCmdRequest& request;
        json parameters;
        std::optional<json> rewritten;
    } cases[] = {
        {"pkg_name",
         *v3,
         {{"pkg_name", kSteamLocal}, {"n", 1}},
         json{{"pkg_name", kSteamOnline}, {"n", 1}}},
        {"groups",
         *v3,
         {{"groups", {"com.a", kSteamLocal, 7}}},
         json{{"groups", {"com.a", kSteamOnline, 7}}}},
        {"groups without Steam games stay", *v3, {{"groups", {"com.a", "com.b"}}}, std::nullopt},
        {"other names stay", *v3, {{"pkg_name", "com.a"}}, std::nullopt},
        {"not text", *v3, {{"pkg_name", 5}, {"groups", "x"}}, std::nullopt},
        {"version 2", *v2, {{"pkg_name", kSteamLocal}}, std::nullopt},
        {"not an object", *v3, json::array({kSteamLocal}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANJsonCmdPackageNameRewrite::rewrite(c.request, c.parameters), c.rewritten)
            << c.name;
    }
}

}  // namespace
