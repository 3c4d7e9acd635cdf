#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LongLinkTestSupport.h"
#include "qan/notify/distributed_notification_center.h"

namespace longlink_test {
namespace {

using nlohmann::json;

class PushTest : public LongLinkTest {
  protected:
    void SetUp() override {
        LongLinkTest::SetUp();
        // Other tests share the session bus: only this test's task ids count.
        prefix_ = unique("task");
        observer_ = qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
            QANLongLinkPushNotification, [this](const qan::notify::DistributedNotification& n) {
                const auto info = json::parse(n.userInfo);
                if (info.value("TaskId", "").rfind(prefix_, 0) == 0) broadcasts_.push_back(info);
            });
        link_ = makeLink();
        for (const char* name : {"first", "second"}) {
            auto receiver = std::make_shared<const QANLongLink::WSReceiver>(
                [this, name](const TaskMessageReponseItem& item) {
                    calls_.push_back(std::string(name) + ":" + item.taskId.value_or("-"));
                });
            receivers_.push_back(receiver);
            link_->addWSReceiver(receiver);
        }
        EXPECT_TRUE(pumpUntil([&] { return fake_->snapshot().texts().size() == 1; }));
    }
    void TearDown() override {
        link_.reset();
        observer_.reset();
        LongLinkTest::TearDown();
    }

    std::string task(const std::string& name) const { return prefix_ + "." + name; }

    // Pushes the text, then a marker item, and waits until the marker has been handled, so
    // that everything the text caused has happened.
    void pushAndSettle(const std::string& text) {
        ASSERT_TRUE(fake_->push(text));
        const std::string marker = task("marker" + std::to_string(++markers_));
        ASSERT_TRUE(fake_->push(json{{"Items", {{{"TaskId", marker}}}}}.dump()));
        ASSERT_TRUE(pumpUntil([&] {
            return !broadcasts_.empty() && broadcasts_.back().value("TaskId", "") == marker &&
                   callbacks().size() >= 1;
        }));
        ASSERT_TRUE(pumpUntil([&] { return lastCallbackTask() == marker; }));
        std::erase_if(calls_, [&](const std::string& call) {
            return call.find(marker) != std::string::npos;
        });
        broadcasts_.pop_back();
    }

    // Callback messages the fake received, in order.
    std::vector<json> callbacks() const {
        std::vector<json> found;
        for (const auto& text : fake_->snapshot().texts()) {
            auto message = json::parse(text);
            if (message.at("type") == 6) found.push_back(message);
        }
        return found;
    }
    std::string lastCallbackTask() const {
        auto all = callbacks();
        return all.empty() ? "" : all.back()["callback"].value("task_id", "");
    }
    std::vector<json> callbacksExceptMarkers() const {
        std::vector<json> found;
        for (auto& message : callbacks())
            if (message["callback"].value("task_id", "").find(".marker") == std::string::npos)
                found.push_back(message);
        return found;
    }

    std::string prefix_;
    qan::notify::ObserverToken observer_;
    std::unique_ptr<QANLongLink> link_;
    std::vector<std::shared_ptr<const QANLongLink::WSReceiver>> receivers_;
    std::vector<std::string> calls_;
    std::vector<json> broadcasts_;
    int markers_ = 0;
};

TEST_F(PushTest, EachItemReachesReceiversBroadcastAndAcknowledgement) {
    const json first{{"TaskId", task("a")},    {"BusinessId", "biz"},   {"Type", 3},
                     {"Content", "{\"k\":1}"}, {"EndTime", 1700000000}, {"OpenId", "o1"}};
    const json second{{"TaskId", task("b")}, {"Type", "4"}};
    pushAndSettle(json{{"Ret", 0}, {"Msg", "ok"}, {"Items", {first, second}}}.dump());

    EXPECT_EQ(calls_, (std::vector<std::string>{"first:" + task("a"), "second:" + task("a"),
                                                "first:" + task("b"), "second:" + task("b")}));
    ASSERT_EQ(broadcasts_.size(), 2u);
    EXPECT_EQ(broadcasts_[0], first);
    EXPECT_EQ(broadcasts_[1], (json{{"TaskId", task("b")}, {"Type", 4}, {"EndTime", 0}}));

    const auto acks = callbacksExceptMarkers();
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].at("guid"), device_->guid);
    EXPECT_EQ(acks[0].at("callback"), (json{{"task_id", task("a")},
                                            {"business_id", "biz"},
                                            {"type", 3},
                                            {"content", "{\"k\":1}"}}));
    EXPECT_EQ(acks[1].at("callback"), (json{{"task_id", task("b")}, {"type", 4}}));
    EXPECT_TRUE(logged("处理完成 2 个推送item"));
}

TEST_F(PushTest, MalformedPushesAreDroppedAndTheLinkCarriesOn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> calls;
        const char* line;
    };
    const Case cases[] = {
        {"not JSON", "{oops", {}, "JSON解析失败或不是字典格式"},
        {"a JSON array", R"([{"TaskId":"x"}])", {}, "JSON解析失败或不是字典格式"},
        {"a JSON string", R"("text")", {}, "JSON解析失败或不是字典格式"},
        {"no items", R"({"Ret":1,"Msg":"nothing"})", {}, "响应无Items"},
        {"empty items", R"({"Items":[]})", {}, "响应无Items"},
        {"items not an array", R"({"Items":{"TaskId":"x"}})", {}, "响应无Items"},
        {"an element that is no item is skipped",
         json{{"Items", {5, "x", {{"TaskId", task("kept")}}}}}.dump(),
         {"first:" + task("kept"), "second:" + task("kept")},
         "处理完成 3 个推送item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TapRecorder taps;
        calls_.clear();
        pushAndSettle(c.text);
        EXPECT_EQ(calls_, c.calls);
        EXPECT_TRUE(logged(c.line));
        ASSERT_FALSE(taps.taps("msg_recv").empty());
        EXPECT_EQ(taps.taps("msg_recv").front().payload, c.text);
    }
    EXPECT_EQ(fake_->snapshot().connections, 1);
}

TEST_F(PushTest, RemovedReceiverIsNotCalled) {
    link_->removeWSReceiver(receivers_[0]);
    pushAndSettle(json{{"Items", {{{"TaskId", task("r")}}}}}.dump());
    EXPECT_EQ(calls_, std::vector<std::string>{"second:" + task("r")});
}

TEST_F(PushTest, ThrowingReceiverDoesNotStopTheOthers) {
    auto thrower = std::make_shared<const QANLongLink::WSReceiver>(
        [](const TaskMessageReponseItem&) { throw std::runtime_error("receiver bug"); });
    link_->addWSReceiver(thrower);
    pushAndSettle(json{{"Items", {{{"TaskId", task("t")}}}}}.dump());
    EXPECT_EQ(calls_, (std::vector<std::string>{"first:" + task("t"), "second:" + task("t")}));
    EXPECT_EQ(broadcasts_.size(), 1u);
    EXPECT_EQ(callbacksExceptMarkers().size(), 1u);
}

}  // namespace
}  // namespace longlink_test
