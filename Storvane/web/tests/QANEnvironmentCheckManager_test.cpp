#include "StorvaneWeb/QANEnvironmentCheckManager.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "BackendSettings/BackendClients.h"
#include "BackendSettings/BackendSettings.h"
#include "QANMacHttp/QANMacHttp.h"
#include "StoreTestEnvironment.h"
#include "qan/dispatch/main_loop.h"
#include "qan_backend/testing/backend_process.h"

namespace {

using nlohmann::json;

TEST(QANEnvironmentCheckManager, DecidesOnTheCpuAndSystemVersion) {
    const struct {
        json answer;
        bool passes;
    } cases[] = {
        {{{"data",
           {{"is_cpu_allowed", true},
            {"is_sys_version_allowed", true},
            {"is_gpu_allowed", false}}}},
         true},
        {{{"data", {{"is_cpu_allowed", false}, {"is_sys_version_allowed", true}}}}, false},
        {{{"data", {{"is_cpu_allowed", true}, {"is_sys_version_allowed", false}}}}, false},
        {{{"data", json::object()}}, true},
        {json::object(), true},
        {{{"data", {{"is_cpu_allowed", "no"}}}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANEnvironmentCheckManager::passesHardCheck(c.answer), c.passes)
            << c.answer.dump();
    }
}

class HardCheckAgainstBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(backend.started()) << backend.error() << backend.output();
        QANMacHttpEnvironment quiet;
        quiet.intConfig = [](const std::string&, int64_t defaultValue) { return defaultValue; };
        quiet.readEnvType = [] { return int64_t{0}; };
        quiet.writeEnvType = [](int64_t) {};
        quiet.sentu36 = [] { return std::string(); };
        quiet.currentLogin = [] { return QANLoginInfo{}; };
        quiet.reportEvent = [](const std::string&, const json&) {};
        auto settings =
            corvex::backend::fillHttpSettings(std::nullopt, corvex::backend::loadBackendSettings());
        ASSERT_TRUE(settings.has_value());
        client = std::make_unique<QANMacHttp>(std::move(quiet), *settings);
    }
    void TearDown() override {
        client.reset();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    std::optional<bool> check() {
        std::optional<bool> passed;
        QANEnvironmentCheckManager manager(client.get(), [] { return json::object(); });
        manager.performAppLaunchHardCheckWithCompletion([&](bool ok) { passed = ok; });
        EXPECT_TRUE(qan_backend::testing::waitUntil([&] {
            qan::dispatch::mainLoop().runUntilIdle();
            return passed.has_value();
        })) << "the hard check never answered";
        return passed;
    }

    storvane::testing::StoreTestEnvironment env;
    qan_backend::testing::BackendProcess backend;
    std::unique_ptr<QANMacHttp> client;
};

TEST_F(HardCheckAgainstBackend, PassesWhenAllowedAndFailsWhenRefused) {
    EXPECT_EQ(check(), true);
    const auto seen = backend.commands("qanmac_device_hard_check");
    ASSERT_EQ(seen.size(), 1u);

    ASSERT_TRUE(backend.script(
        {{"api", "qanmac_device_hard_check"}, {"funcRet", 7}, {"errorMsg", "device refused"}}));
    EXPECT_EQ(check(), false);
    ASSERT_TRUE(backend.script({{"api", "qanmac_device_hard_check"},
                                {"body", {{"code", 0}, {"data", {{"is_cpu_allowed", false}}}}}}));
    EXPECT_EQ(check(), false);
}

}  // namespace
