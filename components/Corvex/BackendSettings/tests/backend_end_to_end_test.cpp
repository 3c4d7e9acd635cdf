// The product against the stand-in backend, as real processes in a temporary root: qan-backend
// on an ephemeral port writes backend.json, and the programs find it there: the one-call set-up
// (the example program), the updaters' configuration and the service's long link.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendSettings/BackendClients.h"
#include "BackendSettings/BackendSettings.h"
#include "Ferrant/FRNetworkImpl.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacSentu/SentuLocalService.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "child_process.h"
#include "qan/dispatch/main_loop.h"
#include "qan/process/run.h"
#include "qan/testsupport/test_root.h"
#include "qan_backend/testing/backend_process.h"
#include "quiet_http_client.h"

namespace {

using qan_backend::testing::BackendProcess;
using qan_backend::testing::waitUntil;
using ::testing::HasSubstr;

bool sawTarget(const BackendProcess& backend, const std::string& target) {
    for (const auto& entry : backend.requests()) {
        if (entry.value("target", "") == target) return true;
    }
    return false;
}

class BackendEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(true, "backend-e2e", "", QANMacLogLevelWarn);
        backend_ = std::make_unique<BackendProcess>();
        ASSERT_TRUE(backend_->started()) << backend_->error() << backend_->output();
    }
    void TearDown() override {
        FRNetworkImpl::sharedInstance()->setTransport(nullptr);
        http_.reset();
        qan::dispatch::mainLoop().runUntilIdle();
        if (HasFailure()) std::cerr << "---- qan-backend\n" << backend_->output() << "\n";
        backend_.reset();
    }

    // A JSON-command client of its own, so each test starts from a fresh one.
    QANMacHttp& client() {
        if (!http_) http_ = corvex::backend::testing::makeQuietHttpClient();
        return *http_;
    }

    qan::testsupport::TestRoot root_;
    std::unique_ptr<BackendProcess> backend_;
    std::unique_ptr<QANMacHttp> http_;
};

TEST_F(BackendEndToEnd, TheStandInWritesAPrivateSettingsFileTheProductLoads) {
    struct stat info {};
    ASSERT_EQ(0, ::stat(backend_->settingsFile().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);

    const auto settings = corvex::backend::loadBackendSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ("http", settings->scheme);
    EXPECT_EQ(backend_->hostPort(), settings->host);
    EXPECT_EQ(backend_->hostPort(), settings->longLinkHost);
    EXPECT_EQ(backend_->hostPort(), settings->configHost);
    EXPECT_EQ(backend_->authToken(), settings->authToken);
    EXPECT_TRUE(std::regex_match(settings->authToken, std::regex("[0-9a-f]{64}")));
}

TEST_F(BackendEndToEnd, TheOneCallSetUpGetsItsIdentifierAndRemoteConfiguration) {
    ASSERT_TRUE(
        backend_->addAppKeys("corvex_setup_example", {{"loderoAppId", "qan-example"},
                                                      {"loderoAppKey", "qan-example-key"},
                                                      {"dataReportAppKey", "qan-example-report"}}))
        << backend_->error();
    // No local identity can be made: the identifiers come from the stand-in's token exchange,
    // a signed JSON command.
    const std::filesystem::path identity = SentuLocalService::defaultFolder();
    std::filesystem::create_directories(identity.parent_path());
    std::ofstream(identity) << "not a folder";

    const auto run = qan::process::run(
        {CORVEX_SETUP_EXAMPLE, "--timeout", "60"},
        {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});

    ASSERT_TRUE(run.launched) << run.error;
    EXPECT_EQ(0, run.exitStatus) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("setup: ok\n"));
    std::smatch id;
    ASSERT_TRUE(std::regex_search(run.out, id, std::regex("device id: ([0-9a-f-]{36})\n")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("remote configuration: [1-9][0-9]* keys")))
        << run.out;
    EXPECT_THAT(run.out + run.err, ::testing::Not(HasSubstr(backend_->authToken())));

    const auto exchanges = backend_->commands("qanmac_get_sentu_by_token");
    ASSERT_FALSE(exchanges.empty());
    EXPECT_EQ(0, exchanges.back().value("funcRet", -1)) << exchanges.back().dump();
    EXPECT_TRUE(sawTarget(*backend_, "/ferrant/v1/config/pull"));
}

TEST_F(BackendEndToEnd, AnUpdaterFetchesItsConfigurationAndFeedFromTheStandIn) {
    ASSERT_TRUE(corvex::backend::installRemoteConfigEndpoint(
        corvex::backend::loadBackendSettings(), [this]() -> QANMacHttp& { return client(); }));

    QANMacUpdateConfig config;
    config.marketAppId = "qan-store";
    config.marketAppKey = "qan-store-key";
    config.marketBundleId = "com.velmora.qanmac";
    config.marketAppVersion = "1.0";
    config.sentu36 = "5b1e6a3c-0d2f-4c8e-9a71-2f3d4e5a6b7c";
    QANMacUpdateManager manager;
    auto updater = manager.getFetchConfigUpdater(config, 0);

    struct Pulled {
        std::mutex mutex;
        bool done = false;
        std::optional<QANUpgradeModel> model;
        QANError error;
    };
    auto pulled = std::make_shared<Pulled>();
    updater->updateConfigWithCompletion(
        [pulled](const std::optional<QANUpgradeModel>& model, const QANError& error) {
            std::lock_guard lock(pulled->mutex);
            pulled->model = model;
            pulled->error = error;
            pulled->done = true;
        });
    ASSERT_TRUE(waitUntil([&] {
        qan::dispatch::mainLoop().runUntilIdle();
        std::lock_guard lock(pulled->mutex);
        return pulled->done;
    })) << "the configuration pull never ended";
    {
        std::lock_guard lock(pulled->mutex);
        ASSERT_TRUE(pulled->model) << describe(pulled->error);
        ASSERT_TRUE(pulled->model->apkBasicInfo);
        EXPECT_EQ(backend_->baseUrl() + "/appcast/qan-store.json",
                  pulled->model->apkBasicInfo->plistUrl);
    }

    // The feed the configuration names is read from the stand-in (it lists no newer item).
    updater->checkForFeedUpdates();
    EXPECT_TRUE(waitUntil([&] {
        qan::dispatch::mainLoop().runUntilIdle();
        return sawTarget(*backend_, "/appcast/qan-store.json");
    })) << "the feed was never read";
}

TEST_F(BackendEndToEnd, TheServicesLongLinkConnectsAndReceivesAPush) {
    qan_engine::testing::ChildProcess service({SERVALO_EXE}, root_.path() / "servalo.out");
    ASSERT_TRUE(service.started()) << service.error();

    EXPECT_TRUE(waitUntil([&] { return !backend_->longLinkConnections().empty(); },
                          std::chrono::seconds(30)))
        << "the service's long link never connected";
    EXPECT_EQ(1, backend_->pushLongLink({{"Ret", 0}, {"Items", nlohmann::json::array()}}));
    EXPECT_TRUE(service.running());
    service.stop();
}

}  // namespace
