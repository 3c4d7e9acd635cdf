// The device identifier arriving late: the set-up without identifiers, the watch that
// re-fetches when the network comes back, and the ready notification.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacCrell/QANMacCrell.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "corvex_fixture.h"
#include "crash/Crell.h"
#include "qan/notify/notification_center.h"

namespace {

using corvex::testing::CorvexTest;
using corvex::testing::FakeNetwork;

constexpr const char* kRefetchLine = "网络恢复且 sentu36 为空，重拉一次 sentu";
constexpr const char* kQ16 = "0123456789abcdef";
constexpr const char* kQ36 = "01234567-89ab-cdef-0123-456789abcdef";

// Set up while no identifier can be had: no local identity and no backend.
class CorvexWithoutIdentifierTest : public CorvexTest {
  protected:
    void SetUp() override {
        CorvexTest::SetUp();
        corvex::testing::useFakeNetwork(network_);
        blockLocalIdentity();
        ASSERT_TRUE(setupAndWait(baseConfig()).success);
    }

    void setStatus(SentuNetworkStatus status) {
        std::lock_guard lock(network_->mutex);
        network_->status = status;
    }

    std::shared_ptr<FakeNetwork> network_ = std::make_shared<FakeNetwork>();
};

TEST_F(CorvexWithoutIdentifierTest, EveryServiceGetsTheEmptyIdentifierAndTheWatchStarts) {
    EXPECT_EQ(1u, messagesWith("setupCorvex getSENTUWithBlock sentu36 = , sentu = ").size());
    EXPECT_EQ("", Corvex::sharedInstance().cacheSentu());
    EXPECT_EQ("", Crell::sharedInstance().crellClientTag());
    EXPECT_EQ("", QANMacLoderoConfig::sharedInstance().sentu());
    EXPECT_EQ("", QANMacDepona::sharedInstance().currentSentu());
    EXPECT_TRUE(QANMacDepona::sharedInstance().isInitialized());
    EXPECT_EQ("", QANMacLogUpload::sharedInstance().deviceId());
    EXPECT_TRUE(QANMacLogUpload::sharedInstance().hasInit());
    EXPECT_EQ(1u, messagesWith("applySentuSwitchToSubSDKs q16: q36:").size());
    EXPECT_EQ(std::vector<std::string>{"switchAppStoreSentu36:"},
              messagesWith("switchAppStoreSentu36:"));

    EXPECT_TRUE(Corvex::sharedInstance().isSentuWatchRunning());
    EXPECT_TRUE(network_->running());
    EXPECT_EQ(1u, messagesWith("sentu36 未就绪，开启网络可达监听以便网络恢复后重拉").size());
    EXPECT_LT(indexOf("sentu36 未就绪"), indexOf("setupCorvex end ---------"));
}

TEST_F(CorvexWithoutIdentifierTest, TheNetworkStateAnswerFollowsTheWatch) {
    struct Case {
        SentuNetworkStatus status;
        bool reachable;
    };
    const Case cases[] = {
        {SentuNetworkStatus::Unknown, true},
        {SentuNetworkStatus::NotReachable, false},
        {SentuNetworkStatus::ReachableViaWWAN, true},
        {SentuNetworkStatus::ReachableViaWiFi, true},
    };
    for (const auto& c : cases) {
        setStatus(c.status);
        EXPECT_EQ(c.reachable, Corvex::sharedInstance().isNetworkReachable())
            << static_cast<int>(c.status);
    }

    // Without a watch nothing is known to be unreachable.
    Corvex::sharedInstance().stopSentuReachabilityIfNeeded();
    setStatus(SentuNetworkStatus::NotReachable);
    EXPECT_TRUE(Corvex::sharedInstance().isNetworkReachable());
}

TEST_F(CorvexWithoutIdentifierTest, RefetchesAtMostOnceIn30SecondsAndOnlyWhenReachable) {
    struct Step {
        double advance;
        SentuNetworkStatus status;
        size_t refetches;  // so far
    };
    const Step steps[] = {
        {0, SentuNetworkStatus::NotReachable, 0},
        {0, SentuNetworkStatus::ReachableViaWiFi, 1},
        {10, SentuNetworkStatus::ReachableViaWWAN, 1},
        {10, SentuNetworkStatus::Unknown, 1},
        {9.5, SentuNetworkStatus::ReachableViaWiFi, 1},
        {0.5, SentuNetworkStatus::ReachableViaWiFi, 2},
        {40, SentuNetworkStatus::NotReachable, 2},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        {
            std::lock_guard lock(network_->mutex);
            network_->now += steps[i].advance;
        }
        network_->change(steps[i].status);
        EXPECT_EQ(steps[i].refetches, messagesWith(kRefetchLine).size()) << "step " << i;
    }
    EXPECT_TRUE(corvex::testing::runMainLoopUntil(
        [&] { return messagesWith("网络恢复重拉 sentu 完成 q16: q36:").size() == 2; }));
    EXPECT_TRUE(network_->running());
}

TEST_F(CorvexWithoutIdentifierTest, AReachableNetworkWithTheIdentifierPresentStopsTheWatch) {
    QANMacTessel::publicTessel().setString(kQ36, "qan_sentu36");
    network_->change(SentuNetworkStatus::ReachableViaWiFi);

    EXPECT_TRUE(messagesWith(kRefetchLine).empty());
    EXPECT_FALSE(Corvex::sharedInstance().isSentuWatchRunning());
    EXPECT_FALSE(network_->running());
    EXPECT_EQ(1u, messagesWith("sentu36 已就绪，停止网络可达监听").size());
}

TEST_F(CorvexWithoutIdentifierTest, TheReadyNotificationHandsTheIdentifiersOnAndStopsTheWatch) {
    qan::notify::NotificationCenter::defaultCenter().post(
        QANMacSentuDidBecomeReadyNotification, {},
        {{QANMacSentuReadyUserInfoKeySentu16, kQ16}, {QANMacSentuReadyUserInfoKeySentu36, kQ36}});

    EXPECT_EQ(1u,
              messagesWith(std::string("收到 sentu 补回通知 q16:") + kQ16 + " q36:" + kQ36).size());
    EXPECT_EQ(kQ36, Corvex::sharedInstance().cacheSentu());
    EXPECT_EQ(kQ36, Crell::sharedInstance().crellClientTag());
    EXPECT_EQ(kQ36, QANMacLoderoConfig::sharedInstance().sentu());
    EXPECT_EQ(kQ36, QANMacDepona::sharedInstance().currentSentu());
    EXPECT_EQ(kQ36, QANMacLogUpload::sharedInstance().deviceId());
    EXPECT_EQ(1u, messagesWith(std::string("switchAppStoreSentu36:") + kQ36).size());
    EXPECT_FALSE(Corvex::sharedInstance().isSentuWatchRunning());
    EXPECT_EQ(1, network_->stopped);
}

}  // namespace
