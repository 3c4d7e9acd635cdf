#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "LongLinkTestSupport.h"

namespace longlink_test {
namespace {

TEST_F(LongLinkTest, StartsOnceAndOnlyLogsLaterStarts) {
    auto link = makeLink();
    EXPECT_FALSE(link->started());
    link->startWSWithDelay(60000);
    EXPECT_TRUE(link->started());
    EXPECT_TRUE(logged("启动长链接 delay:60000 ms"));
    link->startWSWithDelay(0);
    EXPECT_TRUE(logged("已启动"));

    auto receiver = std::make_shared<const QANLongLink::WSReceiver>([](const auto&) {});
    link->addWSReceiver(receiver);
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "已启动"), 2);
    EXPECT_EQ(fake_->snapshot().connections, 0) << "the delayed start has not come yet";
}

TEST_F(LongLinkTest, FirstReceiverStartsTheLinkHalfASecondLater) {
    auto link = makeLink();
    auto receiver = std::make_shared<const QANLongLink::WSReceiver>([](const auto&) {});
    link->addWSReceiver(receiver);
    EXPECT_TRUE(link->started());
    EXPECT_TRUE(logged("启动长链接 delay:500 ms"));
    EXPECT_TRUE(pumpUntil([&] { return fake_->snapshot().connections == 1; }));
    EXPECT_TRUE(logged("正式启动长链接"));
    link->removeWSReceiver(receiver);
}

TEST_F(LongLinkTest, HeartIntervalRefusesNonPositiveAndIgnoresTheSameValue) {
    struct Case {
        double value;
        double expected;
        const char* line;  // nullptr: nothing is logged
    };
    const Case cases[] = {
        {-5, 300, "setHeartInterval 忽略非法值 -5.00，保持原值 300.00s"},
        {0, 300, "setHeartInterval 忽略非法值 0.00，保持原值 300.00s"},
        {300, 300, nullptr},
        {10, 10, "心跳间隔已更新为 10s，重启保活定时器"},
    };
    auto link = makeLink();
    EXPECT_EQ(link->heartInterval(), 300.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const size_t before = logLines().size();
        link->setHeartInterval(c.value);
        EXPECT_EQ(link->heartInterval(), c.expected);
        const auto lines = logLines();
        if (c.line) {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), c.line);
        } else {
            EXPECT_EQ(lines.size(), before);
        }
    }
    EXPECT_FALSE(logged("启动保活定时器 interval:10s")) << "a stopped timer stays stopped";
}

TEST_F(LongLinkTest, NewHeartIntervalRestartsARunningTimer) {
    auto link = makeLink();
    link->startWSWithDelay(0);
    ASSERT_TRUE(pumpUntil([&] { return logged("启动保活定时器 interval:300s"); }));
    link->setHeartInterval(42);
    EXPECT_TRUE(logged("停止保活定时器"));
    EXPECT_TRUE(logged("启动保活定时器 interval:42s"));
}

TEST_F(LongLinkTest, HostFollowsTheJsonCommandEnvironment) {
    struct Case {
        uint64_t envType;
        bool secure;
        std::string expected;
    };
    const Case cases[] = {
        {0, true, "wss://release.invalid/qanmac/subscribe"},
        {1, true, "wss://test.invalid:8443/qanmac/subscribe"},
        {2, true, "wss://test.invalid:8443/qanmac/subscribe"},
        {0, false, "ws://release.invalid/qanmac/subscribe"},
    };
    auto link = makeLink();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QANLongLinkSettings settings;
        settings.secure = c.secure;
        settings.releaseHost = "release.invalid";
        settings.testHost = "test.invalid:8443";
        link->setSettings(settings);
        device_->envType = c.envType;
        EXPECT_EQ(link->socketURL(), c.expected);
    }
    EXPECT_TRUE(QANLongLinkSettings{}.secure) << "wss unless configured otherwise";
}

TEST_F(LongLinkTest, WithoutAHostNothingConnectsAndThatIsSaidOnce) {
    TapRecorder taps;
    auto link = makeLink();
    const QANLongLinkSettings withHost = link->settings();
    link->setSettings(QANLongLinkSettings{});
    link->setHeartInterval(0.05);
    link->startWSWithDelay(0);
    ASSERT_TRUE(pumpUntil([&] { return logged("正式启动长链接"); }));
    pumpFor(300ms);  // several keep-alive periods
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "长链接未设置 host，不建立连接"), 1);
    EXPECT_FALSE(logged("WebSocket连接已断开，尝试重新连接"));
    EXPECT_EQ(taps.count("init_ws"), 0u) << "no socket may be made for wss:///";
    EXPECT_EQ(fake_->snapshot().connections, 0);

    std::optional<QANError> sseError;
    link->startSSEWithPath("/qanmac/feedback/stream", std::nullopt, std::nullopt, std::nullopt, {},
                           [&](bool, const QANError& error) { sseError = error; });
    ASSERT_TRUE(sseError.has_value());
    EXPECT_EQ(sseError->code, QANLongLink::kErrorRequestFailed);
    EXPECT_TRUE(fake_->snapshot().httpRequests.empty());

    // Once a host is set, the keep-alive timer connects.
    link->setSettings(withHost);
    EXPECT_TRUE(pumpUntil([&] { return fake_->snapshot().connections == 1; }));
    EXPECT_EQ(taps.count("init_ws"), 1u);
}

TEST_F(LongLinkTest, SendWSMsgOnlyAnnouncesTheText) {
    TapRecorder taps;
    auto link = makeLink();
    link->sendWSMsg(std::string("plain"));
    link->sendWSMsg(nlohmann::json{{"k", 1}});
    const auto sent = taps.taps("msg_send");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].direction, "out");
    EXPECT_EQ(sent[0].payload, "plain");
    EXPECT_EQ(sent[1].payload, R"({"k":1})");
    EXPECT_FALSE(sent[0].hasError);
}

}  // namespace
}  // namespace longlink_test
