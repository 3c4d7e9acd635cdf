#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"
#include "upgrade/LoderoUpgrader.h"

namespace {

class RecordingLog : public LULogCallback {
  public:
    void onLogMessage(const std::string& message, int64_t level) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(level, message);
    }
    bool has(int64_t level, const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& [l, m] : lines) {
            if (l == level && m.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::mutex mutex;
    std::vector<std::pair<int64_t, std::string>> lines;
};

class StartRecorder : public LoderoExternalUpgraderDelegate {
  public:
    void didFinishStartWithError(LoderoUpgrader&, const std::optional<QANError>& error) override {
        finished = true;
        this->error = error;
    }
    bool finished = false;
    std::optional<QANError> error;
};

std::shared_ptr<LoderoUpgradeConfiguration> validConfiguration() {
    auto c = std::make_shared<LoderoUpgradeConfiguration>();
    c->appId = "app";
    c->appKey = "key";
    c->bundleId = "com.velmora.qanmac";
    c->guid = "g";
    c->sentu = "s";
    c->systemVersion = "6.1.0";
    return c;
}

TEST(LoderoUpgrader, StartRefusesIncompleteConfigurationsAndASecondStart) {
    auto log = std::make_shared<RecordingLog>();
    struct Case {
        const char* what;
        std::function<void(LoderoUpgradeConfiguration&)> spoil;
        int64_t code;
        std::string message;
    } cases[] = {
        {"no app id", [](auto& c) { c.appId.clear(); }, 5003, "appId 不能为空"},
        {"no key", [](auto& c) { c.appKey.clear(); }, 5003, "appKey 不能为空"},
        {"no bundle id", [](auto& c) { c.bundleId.clear(); }, 5003, "bundleId 不能为空"},
    };
    for (const auto& c : cases) {
        auto config = validConfiguration();
        c.spoil(*config);
        QANError error;
        EXPECT_FALSE(LoderoUpgrader::create()->startWithConfiguration(config, log, {}, &error));
        EXPECT_EQ(error, (QANError{LoderoUpgrader::kErrorDomain, c.code, c.message})) << c.what;
    }
    QANError error;
    auto upgrader = LoderoUpgrader::create();
    EXPECT_FALSE(upgrader->startWithConfiguration(nullptr, log, {}, &error));
    EXPECT_EQ(error.message, "配置对象不能为空");

    auto delegate = std::make_shared<StartRecorder>();
    ASSERT_TRUE(upgrader->startWithConfiguration(validConfiguration(), log, delegate, &error));
    EXPECT_TRUE(log->has(1, "SDK 启动成功"));
    EXPECT_FALSE(upgrader->startWithConfiguration(validConfiguration(), log, delegate, &error));
    EXPECT_EQ(error, (QANError{LoderoUpgrader::kErrorDomain, 5002, "SDK 已经启动"}));
    EXPECT_TRUE(log->has(3, "[LoderoMacUpgrade] "));

    for (int i = 0; i < 5000 && !delegate->finished; ++i) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (!delegate->finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(delegate->finished);
    EXPECT_EQ(delegate->error, std::nullopt);
}

TEST(LoderoUpgrader, StoppedInstancesRefuseEveryRequest) {
    auto log = std::make_shared<RecordingLog>();
    auto upgrader = LoderoUpgrader::create();
    QANError ignored;
    // A refused start installs the log callback too.
    LoderoUpgrader::create()->startWithConfiguration(nullptr, log, {}, &ignored);

    upgrader->checkForUpdates();
    EXPECT_TRUE(log->has(3, "SDK 未启动，无法检查配置更新"));
    upgrader->switchGuid("new");
    EXPECT_TRUE(log->has(3, "SDK 未启动，无法切换 guid"));
    EXPECT_EQ(upgrader->guid(), "");
    std::optional<QANError> pulled;
    upgrader->updateConfigWithCompletion(
        [&](const std::optional<LUUpgradeModel>& model, const QANError& error) {
            EXPECT_FALSE(model);
            pulled = error;
        });
    EXPECT_EQ(pulled,
              (QANError{LoderoUpgrader::kErrorDomain, 5001, "SDK 未启动，无法查询远程配置"}));
    EXPECT_TRUE(upgrader->getVersionInfo().empty());
}

TEST(LoderoUpgrader, ReadsTheGrayReleaseConfigurationOfItsApplication) {
    auto upgrader = LoderoUpgrader::create();
    QANError error;
    ASSERT_TRUE(upgrader->startWithConfiguration(validConfiguration(), nullptr, {}, &error));
    const std::string json = R"({"clientInfo":{"title":"New","theDescription":"Faster"},
        "status":2,"apkBasicInfo":{"pkgName":"qan","version":"3.1","pkgSize":1024,
        "plistUrl":"http://127.0.0.1/appcast.xml"},"extra":{"k":"v"},"tacticsId":"t1"})";
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        bool parsed;
        int64_t code;
    } cases[] = {{"valid", json, true, 0},
                 {"not json", std::string("{oops"), false, 5004},
                 {"missing", std::nullopt, false, 5004}};
    for (const auto& c : cases) {
        std::string askedKey;
        upgrader->setConfigSource({[&](const std::string& key) {
                                       askedKey = key;
                                       return c.stored;
                                   },
                                   {}});
        QANError e;
        const auto model = upgrader->getConfigModelWithError(&e);
        EXPECT_EQ(askedKey, "gray_pkg_app") << c.what;
        EXPECT_EQ(model.has_value(), c.parsed) << c.what;
        EXPECT_EQ(e.code, c.code) << c.what;
        if (model) {
            EXPECT_EQ(model->clientInfo.title, "New");
            EXPECT_EQ(model->status, 2);
            ASSERT_TRUE(model->apkBasicInfo);
            EXPECT_EQ(model->apkBasicInfo->plistUrl, "http://127.0.0.1/appcast.xml");
            EXPECT_EQ(model->apkBasicInfo->pkgSize, 1024);
            EXPECT_EQ(model->extra->at("k"), "v");
        }
    }

    const auto info = upgrader->getVersionInfo();
    for (const char* key : {"appId", "appKey", "guid", "sentu", "environment", "systemVersion",
                            "deviceType", "isDebugPackage", "updateInterval"}) {
        EXPECT_TRUE(info.contains(key)) << key;
    }
    EXPECT_EQ(info["environment"], "release");
    EXPECT_EQ(info["isDebugPackage"], false);
    EXPECT_EQ(info["updateInterval"], 14400.0);
}

}  // namespace
