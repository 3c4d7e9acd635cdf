#include "Servalo/LongLink/ServaloPushForwarder.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "log_recorder.h"
#include "message_center_fixture.h"

namespace servalo::testing {
namespace {

using nlohmann::json;

constexpr const char* kTag = "ServaloPushForwarder";

TaskMessageReponseItem item(const std::string& taskId) {
    TaskMessageReponseItem pushed;
    pushed.taskId = taskId;
    return pushed;
}

class PushForwarderTest : public MessageCenterTest {
  protected:
    ~PushForwarderTest() override { forwarder_.setCenter(nullptr); }

    // The push item text of the first "remotePushForward" the store receives.
    std::optional<json> nextForwardedItem(RawClient& store) {
        auto event = store.readAction(ServaloPushForwarder::kAction);
        if (!event) return std::nullopt;
        return json::parse(event->at("info").at("push_item").get<std::string>());
    }

    LogRecorder log_;
    ServaloPushForwarder forwarder_;
};

TEST_F(PushForwarderTest, ItemsReachTheRegisteredStoreAsEvents) {
    TaskMessageReponseItem full;
    full.taskId = "t1";
    full.businessId = "b1";
    full.type = 3;
    full.content = "{\"k\":\"v\"}";
    full.endTime = 1700000000;
    full.openId = "open-1";
    struct Case {
        TaskMessageReponseItem pushed;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {full, "转发推送给商店 taskId=t1 businessId=b1 type=3"},
        {item("t2"), "转发推送给商店 taskId=t2 businessId=(null) type=0"},
    };
    forwarder_.setCenter(center_.get());
    auto store = registered("appstore");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logLine);
        forwarder_.forwardPushItem(&c.pushed);
        auto event = store->readAction(ServaloPushForwarder::kAction);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->value("type", ""), "event");
        EXPECT_EQ(event->value("from", ""), "service");
        EXPECT_EQ(event->value("to", ""), "appstore");
        const json pushed = json::parse(event->at("info").at("push_item").get<std::string>());
        EXPECT_EQ(TaskMessageReponseItem::fromJson(pushed), c.pushed);
        EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelInfo, c.logLine));
    }
}

TEST_F(PushForwarderTest, StoreNotRunningIsStartedAndGetsTheItemOnceRegistered) {
    forwarder_.setCenter(center_.get());
    const auto pushed = item("waiting");
    forwarder_.forwardPushItem(&pushed);
    ASSERT_TRUE(waitUntil([&] { return storeLaunches_ == 1; }));

    auto store = registered("appstore");
    auto forwarded = nextForwardedItem(*store);
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->value("TaskId", ""), "waiting");
}

TEST_F(PushForwarderTest, UnforwardableItemsAreDroppedWithAnError) {
    auto broken = item("broken");
    broken.content = std::string("\xff\xfe", 2);
    struct Case {
        const char* name;
        bool centreBound;
        std::optional<TaskMessageReponseItem> pushed;
        std::string errorLine;  // empty: nothing logged
    };
    const std::vector<Case> cases = {
        {"no item", true, std::nullopt, ""},
        {"no centre", false, item("lost"), "MessageCenter 未绑定，推送无法转发 taskId=lost"},
        {"not UTF-8", true, broken, "推送序列化失败，丢弃 taskId=broken"},
    };
    auto store = registered("appstore");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forwarder_.setCenter(c.centreBound ? center_.get() : nullptr);
        forwarder_.forwardPushItem(c.pushed ? &*c.pushed : nullptr);
        if (!c.errorLine.empty()) {
            EXPECT_TRUE(log_.logged(kTag, QANMacLogLevelError, c.errorLine));
        }

        // Whatever was dropped would arrive before this one.
        forwarder_.setCenter(center_.get());
        const auto marker = item(std::string("marker after ") + c.name);
        forwarder_.forwardPushItem(&marker);
        auto forwarded = nextForwardedItem(*store);
        ASSERT_TRUE(forwarded);
        EXPECT_EQ(forwarded->value("TaskId", ""), marker.taskId);
    }
    EXPECT_EQ(storeLaunches_, 0);
}

}  // namespace
}  // namespace servalo::testing
