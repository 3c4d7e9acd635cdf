#include "Depona/DeponaCenter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Depona/testing/CenterReset.h"

namespace {

// A record with only the slots a test fills.
class PartialDepends final : public DeponaDepends {
  public:
    std::shared_ptr<DeponaFileProtocol> fileImpl() const override { return nullptr; }
    std::shared_ptr<TalonKVStorageFactoryProtocol> kvFactoryImpl() const override {
        return nullptr;
    }
    std::shared_ptr<LoderoTalonNetworkProtocol> netImpl() const override { return nullptr; }
    std::shared_ptr<DeponaDownloadProtocol> downloadImpl() const override { return nullptr; }
    std::shared_ptr<DeponaThreadPoolProtocol> threadImpl() const override { return nullptr; }
    std::shared_ptr<TalonLogProtocol> logImpl() const override { return nullptr; }
    std::shared_ptr<DeponaVersionControlProtocol> verControlImpl() const override {
        return nullptr;
    }
    std::shared_ptr<DeponaDownloadStorageProtocol> downloadStorageImpl() const override {
        return nullptr;
    }
    std::shared_ptr<DeponaAutoUnzipProtocol> autoUnzipImpl() const override { return nullptr; }
    std::shared_ptr<TalonZirizProtocol> zirizImpl() const override { return nullptr; }
    std::shared_ptr<FerrantJsonModelProtocol> jsonModelImpl() const override { return nullptr; }
    std::shared_ptr<DeponaPresetProtocol> presetImpl() const override { return nullptr; }
    std::shared_ptr<DeponaRemoteLoadInterceptProtocol> remoteLoadInterceptImpl() const override {
        return nullptr;
    }
};

class DeponaCenterTest : public ::testing::Test {
  protected:
    void TearDown() override { depona::testing::resetCenter(); }
};

TEST_F(DeponaCenterTest, HubsNeedASetUpRecordAnAppIdAndAnEnvironment) {
    auto& center = DeponaCenter::sharedInstance();
    EXPECT_FALSE(center.deponaWithAppId("app", "key", DeponaTestEnv));

    DeponaParam param;
    param.sentu = "s";
    param.depends = std::make_shared<PartialDepends>();
    const std::vector<std::string> missing = center.initSDK(param);
    const std::vector<std::string> expected = {"appVersion",    "deviceType",   "systemVersion",
                                               "kvFactoryImpl", "fileImpl",     "netImpl",
                                               "downloadImpl",  "jsonModelImpl"};
    EXPECT_EQ(expected, missing);
    EXPECT_TRUE(center.isInitialized());

    EXPECT_FALSE(center.deponaWithAppId("", "key", DeponaTestEnv));
    EXPECT_FALSE(center.deponaWithAppId("app", "key", ""));
    auto test = center.deponaWithAppId("app", "key", DeponaTestEnv);
    ASSERT_TRUE(test);
    EXPECT_EQ(test, center.deponaWithAppId("app", "key", DeponaTestEnv));
    EXPECT_NE(test, center.deponaWithAppId("app", "key", DeponaOnlineEnv));

    // Without implementations the hub answers, but never succeeds.
    EXPECT_EQ(DeponaResStatusNone, test->resStatusWithId("r"));
    bool called = false;
    test->loadWithId("r", nullptr, [&](bool ok, const QANError&, const auto&) {
        called = true;
        EXPECT_FALSE(ok);
    });
    EXPECT_TRUE(called);
}

}  // namespace
