// Remote configuration through the stand-in, as the product's endpoint sends it: a pull gives
// the data file's configurations and the update configuration of the asking app; an updater
// reads the feed that configuration names and installs the package the feed offers only when
// it is signed with the key the product trusts.

#include <algorithm>
#include <filesystem>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BackendSettings/BackendClients.h"
#include "Ferrant/FRNetworkImpl.h"
#include "Ferrant/FRTesselFactoryImpl.h"
#include "Ferrant/FerrantJsonModelImpl.h"
#include "Ferrant/FerrantSDK.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "QANMacUpdater/QANUpdater.h"
#include "backend_test.h"
#include "qan/lifecycle/process_identity.h"
#include "test_bundle_zip.h"
#include "update_test_support.h"

namespace qan_backend::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kAppId = "qan-store";

// Hears the end of an update cycle; the updater reports on its own threads.
class CycleWatcher : public QANExternalUpgradeDelegate {
  public:
    void didFinishUpdateCycleForUpdateCheck(QANUpdater&, uint64_t,
                                            const std::optional<QANError>& error) override {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
    }
    bool finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::optional<QANError> error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    std::mutex mutex_;
    bool finished_ = false;
    std::optional<QANError> error_;
};

class RemoteConfigTest : public BackendTest {
  protected:
    void SetUp() override {
        BackendTest::SetUp();
        qan::lifecycle::ProcessIdentity identity;
        identity.bundleIdentifier = "com.velmora.qanmac";
        ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
        ASSERT_TRUE(corvex::backend::installRemoteConfigEndpoint(
            corvex::backend::loadBackendSettings(), [this]() -> QANMacHttp& { return client(); }));
    }
    void TearDown() override {
        FRNetworkImpl::sharedInstance()->setTransport(nullptr);
        BackendTest::TearDown();
    }
};

TEST_F(RemoteConfigTest, APullGivesTheDataFilesConfigurationsAndTheAppsUpdateConfiguration) {
    auto depends = std::make_shared<FerrantDepends>();
    depends->setHttpImpl(FRNetworkImpl::sharedInstance());
    depends->setKvImpl(FRTesselFactoryImpl::sharedInstance());
    depends->setJsonModelImpl(FerrantJsonModelImpl::sharedInstance());
    auto service = FerrantSDK::createSDKWithSettings(
        FerrantSDKSettings::settingWithAppId("qan-sample", "qan-sample-key", kSentu36, depends));
    ASSERT_TRUE(service);
    const auto pull = [&] {
        auto result = std::make_shared<std::optional<QANError>>();
        service->updateConfigWithCompleteHandler(
            [result](const QANError& error) { *result = error; });
        EXPECT_TRUE(drainUntil([&] { return result->has_value(); })) << "the pull never ended";
        return result->value_or(QANError{"test", -1, "no end"});
    };

    const QANError pulled = pull();
    ASSERT_FALSE(pulled) << describe(pulled);
    EXPECT_FALSE(service->isSwitchOn("qan_mac_applet_entry_enabled", true));
    EXPECT_EQ(service->intValueWithKey("key_open_app_request_timeout_sec", 0), 3);
    QANError error;
    const auto gray = LUUpgradeModel::fromJson(
        service->stringValueWithKey("gray_pkg_qan-sample", std::string()).value_or(""), &error);
    ASSERT_TRUE(gray && gray->apkBasicInfo) << describe(error);
    EXPECT_EQ(gray->apkBasicInfo->plistUrl, backend_->baseUrl() + "/appcast/qan-sample.json");
    const auto seen = backend_->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_THAT(seen.back().value("target", ""), ::testing::Eq("/ferrant/v1/config/pull"));

    // A failed pull reports its error and keeps what was pulled before.
    ASSERT_TRUE(backend_->script({{"path", "/ferrant/v1/config/pull"}, {"status", 503}}));
    EXPECT_TRUE(pull());
    EXPECT_EQ(service->intValueWithKey("key_open_app_request_timeout_sec", 0), 3);
    EXPECT_THAT(backend_->output(), ::testing::Not(::testing::HasSubstr("qan-sample-key")));
}

TEST_F(RemoteConfigTest, OnlyAPackageSignedWithTheTrustedKeyIsInstalled) {
    const KeyPair trusted, other;
    struct Case {
        const char* name;
        const KeyPair* signer;  // none: the feed lists no update
        bool installed;
    };
    const Case cases[] = {
        {"signed with the trusted key", &trusted, true},
        {"signed with another key", &other, false},
        {"no update offered", nullptr, false},
    };
    for (const auto& c : cases) {
        const fs::path folder = root_.path() / c.name;
        const fs::path bundle = folder / "Qan.app";
        makeInstalledBundle(bundle.string(), "com.velmora.qanmac");
        const std::string archive = newBundleArchive((folder / "update.zip").string(), "Qan.app",
                                                     "com.velmora.qanmac", "3.2");
        ASSERT_FALSE(archive.empty()) << c.name;
        ASSERT_TRUE(backend_->clearScripts());
        if (c.signer) {
            const std::string url = backend_->putFile("qan-store-3.2.zip", archive);
            ASSERT_FALSE(url.empty()) << c.name;
            const json feed = {{"items",
                                {{{"version", "3.2"},
                                  {"url", url},
                                  {"length", archive.size()},
                                  {"edSignature", c.signer->sign(archive)}}}}};
            ASSERT_TRUE(backend_->script(
                {{"path", std::string("/appcast/") + kAppId + ".json"}, {"body", feed}}));
        }
        auto watcher = std::make_shared<CycleWatcher>();
        QANMacUpdateConfig config;
        config.marketAppId = kAppId;
        config.marketAppKey = "qan-store-key";
        config.marketBundleId = "com.velmora.qanmac";
        config.marketAppVersion = "3.1";
        config.marketRunningBundlePath = bundle.string();
        config.marketDelegate = watcher;
        config.sentu36 = kSentu36;
        config.updatePublicKey = trusted.publicKey();
        QANMacUpdateManager manager;
        auto updater = manager.getFetchConfigUpdater(config, 0);

        updater->checkForUpdatesInBackground();

        ASSERT_TRUE(drainUntil([&] { return watcher->finished(); }, std::chrono::seconds(60)))
            << c.name << ": no update cycle ended";
        const std::optional<QANError> error = watcher->error();
        EXPECT_EQ(readFile((bundle / "Contents" / "MacOS" / "run").string()),
                  c.installed ? "#!/bin/sh\necho new\n" : "old")
            << c.name << (error ? ": " + error->message : "");
        EXPECT_EQ(!error, c.installed || !c.signer) << c.name;
    }
    const auto pulls = backend_->requests();
    const bool pulledForTheStore = std::any_of(pulls.begin(), pulls.end(), [](const json& entry) {
        return entry.value("target", "") == "/ferrant/v1/config/pull";
    });
    EXPECT_TRUE(pulledForTheStore);
}

}  // namespace
}  // namespace qan_backend::testing
