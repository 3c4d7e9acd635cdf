// An updater's gray-release configuration from the remote configuration service, over a fake
// transport of the services' HTTP implementation.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacUpdater/QANUpdater.h"
#include "facade_log_fixture.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"

namespace {

constexpr const char* kFeed = "http://127.0.0.1:9/appcast/market-app.xml";

class UpdaterConfigSourceTest : public qanfacade::testing::FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        server_.install();
    }
    void TearDown() override {
        qan::dispatch::mainLoop().runUntilIdle();
        FacadeTest::TearDown();
    }

    static std::shared_ptr<QANUpdaterParam> param() {
        auto param = std::make_shared<QANUpdaterParam>();
        param->appId = "market-app";
        param->appKey = "market-key";
        param->bundleId = "com.velmora.qanmac";
        param->sentu36 = "sentu-1";
        return param;
    }

    static nlohmann::json grayEntry(const std::string& key) {
        const nlohmann::json gray = {{"apkBasicInfo", {{"plistUrl", kFeed}}}};
        return {{"key", key}, {"value", gray.dump()}, {"switch", 1}};
    }

    struct Pull {
        std::optional<QANUpgradeModel> model;
        QANError error;
    };

    // Asks once the start has finished and waits for the answer.
    static Pull pull(const std::shared_ptr<QANUpdater>& updater) {
        struct Shared {
            std::mutex mutex;
            std::optional<Pull> pull;
        };
        auto shared = std::make_shared<Shared>();
        updater->updateConfigWithCompletion(
            [shared](const std::optional<QANUpgradeModel>& model, const QANError& error) {
                std::lock_guard lock(shared->mutex);
                shared->pull = Pull{model, error};
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            qan::dispatch::mainLoop().runUntilIdle();
            {
                std::lock_guard lock(shared->mutex);
                if (shared->pull) return *shared->pull;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the pull never ended";
        return {};
    }
};

TEST_F(UpdaterConfigSourceTest, PullsWithTheTargetsOwnIdentityAndKeepsTheConfiguration) {
    server_.reply(
        nlohmann::json::array({grayEntry("gray_pkg_market-app"), grayEntry("gray_pkg_other-app")}));
    auto updater = QANUpdater::create();
    updater->setUpWithConfig(param());

    const Pull first = pull(updater);
    ASSERT_TRUE(first.model) << describe(first.error);
    ASSERT_TRUE(first.model->apkBasicInfo);
    EXPECT_EQ(kFeed, first.model->apkBasicInfo->plistUrl);

    const auto requests = server_.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("market-app", requests[0].at("appId"));
    EXPECT_EQ("market-key", requests[0].at("appKey"));
    EXPECT_EQ("sentu-1", requests[0].at("guid"));
    EXPECT_EQ("sentu-1", requests[0].at("sentu"));

    // Kept: known without asking again, also by a later updater of the same target.
    QANError error;
    const auto cached = updater->getConfigModelWithError(&error);
    ASSERT_TRUE(cached) << describe(error);
    EXPECT_EQ(kFeed, cached->apkBasicInfo->plistUrl);
    auto later = QANUpdater::create();
    later->setUpWithConfig(param());
    ASSERT_TRUE(later->getConfigModelWithError(&error)) << describe(error);
    EXPECT_EQ(1u, server_.requests().size());

    // A switched identity is the one asked with.
    updater->switchGuid("sentu-2");
    updater->switchSentu("sentu-2");
    EXPECT_TRUE(pull(updater).model);
    ASSERT_EQ(2u, server_.requests().size());
    EXPECT_EQ("sentu-2", server_.requests()[1].at("guid"));
    EXPECT_EQ("sentu-2", server_.requests()[1].at("sentu"));
}

TEST_F(UpdaterConfigSourceTest, NoConfigurationForTheTargetOrAFailedPullGivesAnError) {
    server_.reply(nlohmann::json::array({grayEntry("gray_pkg_other-app")}));
    auto updater = QANUpdater::create();
    updater->setUpWithConfig(param());
    const Pull missing = pull(updater);
    EXPECT_FALSE(missing.model);
    EXPECT_EQ((QANError{"com.lodero.macupgrade", 5004,
                        "no gray_pkg_market-app in the remote configuration"}),
              missing.error)
        << describe(missing.error);

    server_.fail(QANError{"transport", 7, "refused"});
    const Pull failed = pull(updater);
    EXPECT_FALSE(failed.model);
    EXPECT_EQ((QANError{"transport", 7, "refused"}), failed.error) << describe(failed.error);
}

}  // namespace
