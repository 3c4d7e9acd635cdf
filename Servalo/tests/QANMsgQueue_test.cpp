#include "Servalo/QANMsgQueue.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qan/dispatch/serial_queue.h"

namespace servalo {
namespace {

using nlohmann::json;

json event(const std::string& action, const std::string& from = "appstore") {
    return {{"type", "event"}, {"action", action}, {"from", from}, {"to", "engine"}};
}

json request(const std::string& id, std::optional<json> timeoutMs,
             const std::string& from = "appstore") {
    json m = {{"type", "request"}, {"action", "installApp"}, {"from", from}, {"request_id", id}};
    if (timeoutMs) m["timeout_ms"] = *timeoutMs;
    return m;
}

// A queue on its own serial context, a clock the test moves, and what the handlers saw.
class MsgQueueTest : public ::testing::Test {
  protected:
    explicit MsgQueueTest(uint64_t capacity = 0)
        : queue_(
              "engine", capacity, context_, [this] { return now_; }, /*startTimer=*/false) {
        queue_.setMessageHandler(
            [this](const json& m, std::string_view) { delivered_.push_back(m); });
        queue_.setErrorHandler([this](const json& m, const QANError& e) {
            failed_.push_back({m, e});
        });
    }

    // Waits until every operation issued so far has run.
    void settle() { (void)queue_.messageCount(); }
    std::vector<std::string> deliveredActions() {
        settle();
        std::vector<std::string> out;
        for (const auto& m : delivered_)
            out.push_back(m.value("action", m.value("request_id", "")));
        return out;
    }
    std::vector<int64_t> failedCodes() {
        settle();
        std::vector<int64_t> out;
        for (const auto& f : failed_) out.push_back(f.second.code);
        return out;
    }

    double now_ = 1000.0;
    qan::dispatch::SerialQueue context_{"test.msgqueue"};
    QANMsgQueue queue_;
    std::vector<json> delivered_;
    std::vector<std::pair<json, QANError>> failed_;
};

TEST_F(MsgQueueTest, KeepsMessagesWhileNotReadyAndHandsThemOutInOrder) {
    queue_.addMessage(event("a"));
    queue_.addMessage(event("b"));
    EXPECT_TRUE(deliveredActions().empty());
    queue_.startProcessing();
    EXPECT_EQ(deliveredActions(), (std::vector<std::string>{"a", "b"}));

    queue_.pauseProcessing();
    queue_.addMessage(event("c"));
    queue_.reinsertMessageAtFront(event("first"));
    EXPECT_EQ(queue_.messageCount(), 2u);
    queue_.startProcessing();
    EXPECT_EQ(deliveredActions(), (std::vector<std::string>{"a", "b", "first", "c"}));
}

TEST_F(MsgQueueTest, InvalidMessagesAreRefused) {
    queue_.addMessage(json::object());
    queue_.addMessage(json::array({1, 2}));
    queue_.reinsertMessageAtFront(json("text"));
    EXPECT_EQ(queue_.messageCount(), 0u);
}

struct TimeoutCase {
    const char* name;
    std::optional<json> timeoutMs;
    bool handedOut;
    double secondsLater;
    bool pending;  // counted by pendingRequestCount
    bool fails;

    friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }
};

class MsgQueueTimeouts : public MsgQueueTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(MsgQueueTimeouts, FailOnlyWhenHandedOutAndUnansweredInTime) {
    const TimeoutCase& c = GetParam();
    if (c.handedOut) queue_.startProcessing();
    queue_.addMessage(request("r1", c.timeoutMs));
    EXPECT_EQ(queue_.pendingRequestCount(), c.pending ? 1u : 0u);
    now_ += c.secondsLater;
    queue_.runTimeoutPass();
    if (c.fails) {
        ASSERT_EQ(failedCodes(), std::vector<int64_t>{kMsgQueueErrorTimeout});
        EXPECT_EQ(failed_[0].second.message, "Request timed out");
        EXPECT_FALSE(failed_[0].first.contains("__timestamp__"));
        EXPECT_EQ(queue_.pendingRequestCount(), 0u);
    } else {
        EXPECT_TRUE(failedCodes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MsgQueueTimeouts,
    ::testing::Values(TimeoutCase{"ExpiresAfterHandOut", json(5000), true, 5.0, true, true},
                      TimeoutCase{"NotYetExpired", json(5000), true, 4.9, true, false},
                      TimeoutCase{"WaitingUnsentNeverExpires", json(5000), false, 60.0, true,
                                  false},
                      TimeoutCase{"ZeroIsNotTracked", json(0), true, 60.0, false, false},
                      TimeoutCase{"AbsentIsNotTracked", std::nullopt, true, 60.0, false, false},
                      TimeoutCase{"NeverAtTheCeiling", json(2147483646), true, 1e7, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgQueueTest, StopReportsOnlyTrackedRequestsWithQueueCleared) {
    queue_.addMessage(event("a"));
    queue_.addMessage(request("r1", json(5000)));
    queue_.addMessage(event("b"));
    queue_.addMessage(request("r2", std::nullopt));
    queue_.stopProcessing();
    ASSERT_EQ(failedCodes(), std::vector<int64_t>{kMsgQueueErrorCleared});
    EXPECT_EQ(failed_[0].first["request_id"], "r1");
    EXPECT_EQ(failed_[0].second.message, "Queue cleared");
    EXPECT_EQ(queue_.messageCount(), 0u);
    EXPECT_FALSE(queue_.isReady());
}

TEST_F(MsgQueueTest, AnswerDuringHandOutLeavesNothingPending) {
    queue_.setMessageHandler([this](const json& m, std::string_view) {
        delivered_.push_back(m);
        queue_.handleResponse(m["request_id"].get<std::string>());
    });
    queue_.startProcessing();
    queue_.addMessage(request("r1", json(5000)));
    EXPECT_EQ(queue_.pendingRequestCount(), 0u);
    now_ += 100;
    queue_.runTimeoutPass();
    EXPECT_TRUE(failedCodes().empty());
}

TEST_F(MsgQueueTest, ReinsertedRequestTimesOutFromItsReinsertion) {
    queue_.reinsertMessageAtFront(request("r1", json(2000)));
    settle();
    now_ += 2.0;
    queue_.runTimeoutPass();
    EXPECT_EQ(failedCodes(), std::vector<int64_t>{kMsgQueueErrorTimeout});
    EXPECT_EQ(queue_.messageCount(), 0u);  // taken off the unsent list too
}

TEST_F(MsgQueueTest, SelectiveRemovals) {
    queue_.addMessage(event("openUrl", "pkg.a"));
    queue_.addMessage(event("openUrl", "pkg.b"));
    queue_.addMessage(request("r1", json(5000), "pkg.a"));
    queue_.addMessage(event("close", "pkg.b"));
    queue_.removeMessagesWithAction("openUrl");
    EXPECT_EQ(queue_.messageCount(), 2u);
    queue_.clearMessageFrom("pkg.a");
    EXPECT_EQ(queue_.messageCount(), 1u);
    EXPECT_EQ(queue_.pendingRequestCount(), 0u);
    EXPECT_TRUE(failedCodes().empty());  // removals answer nobody
}

TEST_F(MsgQueueTest, FindsStartAppBySenderAndPid) {
    json start = {{"type", "request"}, {"action", "startApp"}, {"from", "pkg.a"},
                  {"pid", 42},         {"request_id", "s1"},   {"timeout_ms", 1000}};
    queue_.addMessage(start);
    EXPECT_TRUE(queue_.hasStartAppRequestFrom("pkg.a"));
    EXPECT_TRUE(queue_.hasStartAppRequestFrom("pkg.a", 42));
    EXPECT_FALSE(queue_.hasStartAppRequestFrom("pkg.a", 43));
    EXPECT_FALSE(queue_.hasStartAppRequestFrom(""));
    EXPECT_TRUE(queue_.hasPendingStartAppInQueueFrom("pkg.a", 42));
    queue_.startProcessing();
    // Handed out: still pending as a request, no longer unsent.
    EXPECT_TRUE(queue_.hasStartAppRequestFrom("pkg.a", 42));
    EXPECT_FALSE(queue_.hasPendingStartAppInQueueFrom("pkg.a", 42));
}

class BoundedMsgQueueTest : public MsgQueueTest {
  protected:
    BoundedMsgQueueTest() : MsgQueueTest(2) {}
};

TEST_F(BoundedMsgQueueTest, DropsTheOldestWithCapacityExceeded) {
    queue_.addMessage(request("old", json(5000)));
    queue_.addMessage(event("b"));
    queue_.addMessage(event("c"));
    ASSERT_EQ(failedCodes(), std::vector<int64_t>{kMsgQueueErrorCapacity});
    EXPECT_EQ(failed_[0].first["request_id"], "old");
    queue_.startProcessing();
    EXPECT_EQ(deliveredActions(), (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace servalo
