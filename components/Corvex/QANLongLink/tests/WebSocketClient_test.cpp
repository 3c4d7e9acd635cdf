#include "QANLongLink/WebSocketClient.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorvexTesting/FakeLongLink.h"
#include "LongLinkTestSupport.h"
#include "qan/dispatch/main_loop.h"

namespace {

using longlink_test::kPatience;
using longlink_test::pumpUntil;
using namespace std::chrono_literals;

// Records a connection's events as short texts, in order.
class EventLog final : public WebSocketListener {
  public:
    void webSocketDidOpen(WebSocketConnection&) override { add("open"); }
    void didReceiveMessageWithString(WebSocketConnection&, const std::string& text) override {
        add("text:" + text);
    }
    void didReceiveMessageWithData(WebSocketConnection&, const std::string& bytes) override {
        add("data:" + bytes);
    }
    void didFailWithError(WebSocketConnection&, const QANError& error) override {
        add("fail:" + std::to_string(error.code));
    }
    void didCloseWithCode(WebSocketConnection&, int64_t code, const std::string& reason,
                          bool wasClean) override {
        add("close:" + std::to_string(code) + ":" + reason + ":" + (wasClean ? "1" : "0"));
    }
    void didReceivePingWithData(WebSocketConnection&, const std::string& payload) override {
        add("ping:" + payload);
    }
    void didReceivePong(WebSocketConnection&, const std::string& payload) override {
        add("pong:" + payload);
    }

    std::vector<std::string> events() const { return events_; }
    bool has(const std::string& event) const {
        for (const auto& e : events_)
            if (e == event) return true;
        return false;
    }
    bool hasPrefix(const std::string& prefix) const {
        for (const auto& e : events_)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }

  private:
    void add(std::string event) { events_.push_back(std::move(event)); }
    std::vector<std::string> events_;  // main queue only
};

class WebSocketClientTest : public ::testing::Test {
  protected:
    std::shared_ptr<WebSocketConnection> openToFake() {
        auto ws = client_.connectionForURL("ws://" + fake_.host() + "/qanmac/subscribe");
        ws->setDelegate(events_);
        ws->open();
        EXPECT_TRUE(pumpUntil([&] { return events_->has("open"); }));
        // The fake acts only on connections it has finished accepting.
        const int accepted = ++accepted_;
        EXPECT_TRUE(fake_.waitFor([&](const auto& s) { return s.connections >= accepted; }));
        return ws;
    }

    int accepted_ = 0;

    FakeLongLink fake_;
    std::shared_ptr<EventLog> events_ = std::make_shared<EventLog>();
    WebSocketClient client_;  // declared last: stops before the fake and the listener go
};

TEST_F(WebSocketClientTest, SendsAndReceivesTextFrames) {
    auto ws = openToFake();
    EXPECT_EQ(ws->readyState(), WebSocketState::Open);
    QANError error;
    ASSERT_TRUE(ws->sendString("hello", &error)) << describe(error);
    ASSERT_TRUE(fake_.waitFor([](const auto& s) { return s.texts().size() == 1; }));
    EXPECT_EQ(fake_.snapshot().upgradeTargets, std::vector<std::string>{"/qanmac/subscribe"});
    EXPECT_EQ(fake_.snapshot().texts(), std::vector<std::string>{"hello"});

    ASSERT_TRUE(fake_.push("pushed"));
    EXPECT_TRUE(pumpUntil([&] { return events_->has("text:pushed"); }));
}

TEST_F(WebSocketClientTest, RefusesSendsItCannotMake) {
    auto unopened = client_.connectionForURL("ws://" + fake_.host() + "/x");
    QANError error;
    EXPECT_FALSE(unopened->sendString("x", &error));
    EXPECT_EQ(error.code, WebSocketConnection::kErrorNotOpen);

    auto ws = openToFake();
    error = {};
    EXPECT_FALSE(ws->sendPing(std::string(126, 'p'), &error));
    EXPECT_EQ(error.code, WebSocketConnection::kErrorPingTooLong);
    EXPECT_TRUE(ws->sendPing(std::string(125, 'p'), &error));
    EXPECT_TRUE(pumpUntil([&] { return events_->has("pong:" + std::string(125, 'p')); }));
}

TEST_F(WebSocketClientTest, BadURLFailsWhenOpened) {
    for (const char* url : {"http://127.0.0.1/x", "ws:///path", "ws://host:99999/", "nonsense"}) {
        SCOPED_TRACE(url);
        auto events = std::make_shared<EventLog>();
        auto ws = client_.connectionForURL(url);
        ws->setDelegate(events);
        ws->open();
        ASSERT_TRUE(pumpUntil([&] { return !events->events().empty(); }));
        EXPECT_EQ(
            events->events(),
            std::vector<std::string>{"fail:" + std::to_string(WebSocketConnection::kErrorBadURL)});
        EXPECT_EQ(ws->readyState(), WebSocketState::Closed);
    }
}

TEST_F(WebSocketClientTest, ReportsHowTheConnectionEnded) {
    struct Case {
        const char* name;
        std::function<void(FakeLongLink&, WebSocketConnection&)> end;
        std::string expectedPrefix;
    };
    const Case cases[] = {
        {"server closes", [](FakeLongLink& f, WebSocketConnection&) { f.closeAll(4001, "later"); },
         "close:4001:later:1"},
        {"client closes", [](FakeLongLink&, WebSocketConnection& ws) { ws.close(); },
         "close:1000::1"},
        {"server drops", [](FakeLongLink& f, WebSocketConnection&) { f.dropAll(); }, "fail:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events_ = std::make_shared<EventLog>();
        auto ws = openToFake();
        c.end(fake_, *ws);
        EXPECT_TRUE(pumpUntil([&] { return events_->hasPrefix(c.expectedPrefix); }))
            << ::testing::PrintToString(events_->events());
        EXPECT_TRUE(pumpUntil([&] { return ws->readyState() == WebSocketState::Closed; }));
    }
}

TEST_F(WebSocketClientTest, SilentPeerIsFoundDead) {
    WebSocketOptions options;
    options.idleTimeout = 300ms;
    auto ws = client_.connectionForURL("ws://" + fake_.host() + "/s", options);
    ws->setDelegate(events_);
    ws->open();
    ASSERT_TRUE(pumpUntil([&] { return events_->has("open"); }));
    ASSERT_TRUE(fake_.waitFor([](const auto& s) { return s.connections == 1; }));
    fake_.goSilent();
    EXPECT_TRUE(pumpUntil([&] { return events_->hasPrefix("fail:"); }));
}

TEST_F(WebSocketClientTest, SecureConnectionToAPlainServerFails) {
    auto ws = client_.connectionForURL("wss://" + fake_.host() + "/qanmac/subscribe");
    ws->setDelegate(events_);
    ws->open();
    ASSERT_TRUE(pumpUntil([&] { return !events_->events().empty(); }));
    EXPECT_EQ(events_->events(), std::vector<std::string>{
                                     "fail:" + std::to_string(WebSocketConnection::kErrorNetwork)});
    EXPECT_EQ(fake_.snapshot().connections, 0);
}

TEST_F(WebSocketClientTest, DetachedDelegateHearsNothingMore) {
    auto ws = openToFake();
    ws->setDelegate({});
    ASSERT_TRUE(fake_.push("unheard"));
    fake_.closeAll();
    ASSERT_TRUE(pumpUntil([&] { return ws->readyState() == WebSocketState::Closed; }));
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(events_->events(), std::vector<std::string>{"open"});
}

TEST_F(WebSocketClientTest, StoppedClientFailsNewConnections) {
    client_.stop();
    auto ws = client_.connectionForURL("ws://" + fake_.host() + "/x");
    ws->setDelegate(events_);
    ws->open();
    EXPECT_TRUE(pumpUntil([&] { return events_->hasPrefix("fail:"); }));
}

}  // namespace
