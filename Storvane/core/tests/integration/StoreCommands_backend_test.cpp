// The store's command bodies against the stand-in backend as a real process: a page-data
// command built with the store's builder, and a version-3 command whose package names the
// store's rewrite puts into their online form before the client signs and sends it.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendSettings/BackendClients.h"
#include "BackendSettings/BackendSettings.h"
#include "QANMacHttp/QANMacHttp.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANCommonParamsManager.h"
#include "StorvaneCore/QANJsonCmdPackageNameRewrite.h"
#include "StorvaneCore/QANJsonCmdRequestBuilder.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "qan/dispatch/main_loop.h"
#include "qan_backend/testing/backend_process.h"

namespace {

using nlohmann::json;
using qan_backend::testing::BackendProcess;

constexpr const char* kCataloguePkg = "com.velmora.sample.lumennotes";
constexpr const char* kSteamLocal = "com.velmora.macexe.com.steampowered.steam.570";
constexpr const char* kSteamOnline = "com.velmora.steam.570";

struct Answer {
    bool done = false;
    json response;
    std::optional<QANError> error;
};

class StoreCommandsAgainstBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        backend = std::make_unique<BackendProcess>();
        ASSERT_TRUE(backend->started()) << backend->error() << backend->output();
        QANMacHttpEnvironment quiet;
        quiet.intConfig = [](const std::string&, int64_t defaultValue) { return defaultValue; };
        quiet.readEnvType = [] { return int64_t{0}; };
        quiet.writeEnvType = [](int64_t) {};
        quiet.sentu36 = [] { return std::string(); };
        quiet.currentLogin = [] { return QANLoginInfo{}; };
        quiet.reportEvent = [](const std::string&, const nlohmann::json&) {};
        std::optional<QANMacHttpSettings> settings =
            corvex::backend::fillHttpSettings(std::nullopt, corvex::backend::loadBackendSettings());
        ASSERT_TRUE(settings.has_value()) << "backend.json names no host";
        client = std::make_unique<QANMacHttp>(std::move(quiet), *settings);
        QANCommonParamsManager::setEnvironment({[] { return std::string("2100200129"); }, &store});
    }
    void TearDown() override {
        QANMacJsonCmdRequest::setParametersRewrite(nullptr);
        QANCommonParamsManager::setEnvironment({});
        client.reset();
        qan::dispatch::mainLoop().runUntilIdle();
        if (HasFailure() && backend) std::cerr << "---- qan-backend\n" << backend->output() << "\n";
        backend.reset();
    }

    Answer send(const std::shared_ptr<QANMacJsonCmdRequest>& command) {
        auto answer = std::make_shared<Answer>();
        client->sendQANJsonCmd(
            command,
            [answer](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
                answer->response = response->responseObject;
                answer->done = true;
            },
            [answer](const QANError& error) {
                answer->error = error;
                answer->done = true;
            });
        EXPECT_TRUE(qan_backend::testing::waitUntil([&] {
            qan::dispatch::mainLoop().runUntilIdle();
            return answer->done;
        })) << "no answer from qan-backend";
        return *answer;
    }

    storvane::testing::StoreTestEnvironment env;
    QANApkStateManager store;
    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<QANMacHttp> client;
};

TEST_F(StoreCommandsAgainstBackend, APageCommandBuiltByTheStoreGetsItsApp) {
    QANApkInfoModel installed(kSteamLocal, QANApkStateInstalled);
    installed.name = "Steam game";
    installed.appId = "570";
    store.insertOrUpdateApkState(installed);
    const json body = QANJsonCmdRequestBuilder::builder()
                          .withStandardParams()
                          .setLayout("AppInfo")
                          .setSize(15)
                          .setPkgName(std::string(kCataloguePkg))
                          .putListI("download_from_ad", 0)
                          .putListI("download_type", 0)
                          .buildBody();

    const Answer answer =
        send(QANMacJsonCmdRequest::initV2WithApi("dynamicard_macqan", "datasource", body));

    ASSERT_FALSE(answer.error) << describe(*answer.error);
    const json components = answer.response["data"]["components"];
    ASSERT_TRUE(components.is_array() && !components.empty()) << answer.response.dump();
    const json items = components[0]["data"]["itemData"];
    ASSERT_EQ(items.size(), 1u) << answer.response.dump();
    EXPECT_EQ(items[0]["pkg_name"], kCataloguePkg);

    const auto seen = backend->commands("dynamicard_macqan");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().value("funcRet", -1), 0) << seen.back().dump();
    const json sentBody = seen.back()["body"];
    EXPECT_EQ(sentBody["listS"]["pkgname"]["repStr"], json({kCataloguePkg}));
    EXPECT_EQ(sentBody["listS"]["installed_list"]["repStr"], json({kSteamOnline}));
    EXPECT_EQ(sentBody["listI"]["installed_appid_list"]["repInt"], json({570}));
}

TEST_F(StoreCommandsAgainstBackend, VersionThreeBodiesGoOutWithOnlineNames) {
    QANJsonCmdPackageNameRewrite::install();
    const Answer answer = send(QANMacJsonCmdRequest::initV3WithApi(
        "qanmac_get_prismel_conf", json{{"groups", {kSteamLocal, kCataloguePkg}}}));

    ASSERT_FALSE(answer.error) << describe(*answer.error);
    const auto seen = backend->commands("qanmac_get_prismel_conf");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().value("funcRet", -1), 0)
        << "the signature covers the rewritten body: " << seen.back().dump();
    EXPECT_EQ(seen.back()["body"]["groups"], json({kSteamOnline, kCataloguePkg}));
    EXPECT_EQ(answer.response["config"]["items"].size(), 1u) << answer.response.dump();
}

}  // namespace
