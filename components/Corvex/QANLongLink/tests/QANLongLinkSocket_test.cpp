#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "LongLinkTestSupport.h"
#include "qan/dispatch/main_loop.h"

namespace longlink_test {
namespace {

using nlohmann::json;

std::vector<json> framesOf(const FakeLongLink::Snapshot& s, int connection) {
    std::vector<json> frames;
    for (const auto& frame : s.textFrames)
        if (frame.connection == connection) frames.push_back(json::parse(frame.text));
    return frames;
}

bool connected(const FakeLongLink::Snapshot& s, int connection) {
    return !framesOf(s, connection).empty();
}

// The newest connection that has said something; 0 for none. A tick that comes while a socket
// is still connecting replaces it, so on a slow machine the first socket to speak need not be
// the first one made.
int lastConnected(const FakeLongLink::Snapshot& s) {
    int last = 0;
    for (const auto& frame : s.textFrames) last = std::max(last, frame.connection);
    return last;
}

TEST_F(LongLinkTest, AnnouncesTheDeviceWhenTheSocketOpens) {
    struct Case {
        const char* name;
        std::string openId;
        QANLongLink::EnvInfoProvider provider;
        json expected;
    };
    const std::string guid = device_->guid;
    const Case cases[] = {
        {"no login, no environment", "", nullptr, json{{"guid", guid}, {"type", 1}}},
        {"login and environment", "open-7",
         [] {
             return json{{"app", "Servalo"}};
         },
         json{{"guid", guid},
              {"openId", "open-7"},
              {"type", 1},
              {"attr", {{"env_info", {{"app", "Servalo"}}}}}}},
        {"empty environment left out", "", [] { return json::object(); },
         json{{"guid", guid}, {"type", 1}}},
        {"throwing provider left out", "",
         []() -> json { throw std::runtime_error("no environment"); },
         json{{"guid", guid}, {"type", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_ = std::make_unique<FakeLongLink>();
        TapRecorder taps;
        device_->openId = c.openId;
        auto link = makeLink();
        link->setEnvInfoProvider(c.provider);
        link->startWSWithDelay(0);
        ASSERT_TRUE(pumpUntil([&] { return connected(fake_->snapshot(), 1); }));
        const auto snapshot = fake_->snapshot();
        EXPECT_EQ(snapshot.upgradeTargets, std::vector<std::string>{"/qanmac/subscribe"});
        EXPECT_EQ(framesOf(snapshot, 1).front(), c.expected);

        const auto sent = taps.taps("connect_send");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(json::parse(sent[0].payload), c.expected);
        EXPECT_FALSE(sent[0].hasError);
        EXPECT_EQ(taps.taps("init_ws").at(0).payload,
                  "ws://" + fake_->host() + "/qanmac/subscribe");
        EXPECT_EQ(taps.count("open"), 1u);
    }
}

TEST_F(LongLinkTest, SendsHeartbeatsAsTextFramesOnEachTick) {
    TapRecorder taps;
    device_->openId = "open-heart";
    auto link = makeLink();
    link->setHeartInterval(0.1);
    link->setEnvInfoProvider([] { return json{{"padding", std::string(200, 'x')}}; });
    link->startWSWithDelay(0);
    auto heard = [&] {
        const auto s = fake_->snapshot();
        return framesOf(s, lastConnected(s));
    };
    ASSERT_TRUE(pumpUntil([&] { return heard().size() >= 4; }));

    const auto frames = heard();
    EXPECT_EQ(frames[0].at("type"), 1);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].at("type"), 2);
        EXPECT_EQ(frames[i].at("guid"), device_->guid);
        EXPECT_EQ(frames[i].at("openId"), "open-heart");
        EXPECT_GT(frames[i].dump().size(), 125u) << "too long for a ping frame";
    }
    EXPECT_GE(taps.count("heart_send"), 3u);
    EXPECT_TRUE(logged("发送WebSocket ping消息"));
}

TEST_F(LongLinkTest, AnswersServerPingsAndTapsThem) {
    TapRecorder taps;
    auto link = makeLink();
    link->startWSWithDelay(0);
    ASSERT_TRUE(pumpUntil([&] { return lastConnected(fake_->snapshot()) > 0; }));
    fake_->pingAll("are you there");
    ASSERT_TRUE(pumpUntil([&] { return taps.count("ping_recv") == 1; }));
    const auto ping = taps.taps("ping_recv").front();
    EXPECT_EQ(ping.direction, "in");
    EXPECT_EQ(ping.payload, "are you there");
    EXPECT_TRUE(fake_->waitFor([](const auto& s) {
        return s.pongs == std::vector<std::string>{"are you there"};
    })) << "the client answers by itself";
}

TEST_F(LongLinkTest, RebuildsTheSocketWhenItEnds) {
    struct Case {
        const char* name;
        double heartInterval;
        std::function<void(FakeLongLink&)> end;
        const char* event;  // the tap that reports the end
    };
    const Case cases[] = {
        // A long period: only the delayed rebuild after the close can bring the socket back.
        {"server closes", 600, [](FakeLongLink& f) { f.closeAll(4000, "maintenance"); }, "close"},
        {"server drops the connection", 0.25, [](FakeLongLink& f) { f.dropAll(); }, "fail"},
        {"server goes silent", 0.25, [](FakeLongLink& f) { f.goSilent(); }, "fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_ = std::make_unique<FakeLongLink>();
        TapRecorder taps;
        auto link = makeLink(100ms, 400ms);
        link->setHeartInterval(c.heartInterval);
        link->startWSWithDelay(0);
        ASSERT_TRUE(pumpUntil([&] { return lastConnected(fake_->snapshot()) > 0; }));
        const int first = lastConnected(fake_->snapshot());
        c.end(*fake_);
        ASSERT_TRUE(pumpUntil([&] { return lastConnected(fake_->snapshot()) > first; }));
        const auto s = fake_->snapshot();
        EXPECT_EQ(framesOf(s, lastConnected(s)).front().at("type"), 1);
        ASSERT_GE(taps.count(c.event), 1u);
        EXPECT_GE(taps.count("init_ws"), 2u);
        EXPECT_TRUE(logged("关闭旧webSocket"));
    }
}

TEST_F(LongLinkTest, CloseReportsCodeAndReasonAndRebuildsAfterTheDelay) {
    TapRecorder taps;
    auto link = makeLink(100ms);
    link->startWSWithDelay(0);
    ASSERT_TRUE(pumpUntil([&] { return connected(fake_->snapshot(), 1); }));
    fake_->closeAll(4000, "maintenance");
    ASSERT_TRUE(pumpUntil([&] { return connected(fake_->snapshot(), 2); }));
    const auto closes = taps.taps("close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].direction, "lifecycle");
    EXPECT_EQ(closes[0].payload, "code=4000 wasClean=1");
    EXPECT_EQ(closes[0].error, "maintenance");
    EXPECT_TRUE(logged("延迟30秒后重建WebSocket连接"));
}

TEST_F(LongLinkTest, DelayedRebuildStillComesAfterATickRebuiltTheSocket) {
    TapRecorder taps;
    // The tick finds the closed socket long before the delayed rebuild is due.
    auto link = makeLink(2000ms);
    link->setHeartInterval(0.1);
    link->startWSWithDelay(0);
    ASSERT_TRUE(pumpUntil([&] { return lastConnected(fake_->snapshot()) > 0; }));
    const int first = lastConnected(fake_->snapshot());
    fake_->closeAll(4000, "again");
    // In the log: the tick's rebuild, its socket's connect message, the delayed rebuild, and
    // the connect message of the socket that one built.
    auto position = [&](const std::string& prefix, size_t from) {
        const auto lines = logLines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return i + 1;
        return size_t{0};
    };
    size_t tick = 0, delayed = 0;
    ASSERT_TRUE(pumpUntil([&] {
        tick = position("WebSocket连接已断开，尝试重新连接", 0);
        delayed = tick ? position("延迟30秒后重建WebSocket连接", tick) : 0;
        return delayed && position("sendConnect msg:", delayed);
    }));
    const size_t tickSpoke = position("sendConnect msg:", tick);
    EXPECT_TRUE(tickSpoke && tickSpoke < delayed) << "the tick's socket spoke first";
    EXPECT_GT(lastConnected(fake_->snapshot()), first);
    // The replaced sockets end without being reported.
    ASSERT_TRUE(pumpUntil([&] { return fake_->snapshot().openConnections == 1; }));
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(taps.count("close"), 1u);
}

TEST_F(LongLinkTest, UnreachableHostFailsAndIsRetriedOnTheNextTick) {
    TapRecorder taps;
    auto link = makeLink();
    QANLongLinkSettings settings = link->settings();
    settings.releaseHost = "127.0.0.1:1";  // nothing listens there
    link->setSettings(settings);
    link->setHeartInterval(0.05);
    link->startWSWithDelay(0);
    ASSERT_TRUE(pumpUntil([&] { return taps.count("init_ws") >= 2; }));
    const auto fails = taps.taps("fail");
    ASSERT_FALSE(fails.empty());
    EXPECT_TRUE(fails[0].hasError);
    EXPECT_EQ(taps.count("connect_send"), 0u);
}

}  // namespace
}  // namespace longlink_test
