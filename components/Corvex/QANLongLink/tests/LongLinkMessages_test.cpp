#include "QANLongLink/LongLinkMessages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(ClientReportMessage, LeavesOutFieldsWithoutValue) {
    struct Case {
        const char* name;
        ClientReportMessage message;
        json expected;
    };
    ClientReportMessage connect;
    connect.type = ClientReportMessage::kTypeConnect;
    connect.guid = "g";
    connect.openId = "o";
    connect.attr = Attr{.envInfo = json{{"app", "Servalo"}}};

    ClientReportMessage callback;
    callback.type = ClientReportMessage::kTypeCallback;
    callback.callback = CallBackMsg{.taskId = "t", .type = 3};

    const Case cases[] = {
        {"fresh", ClientReportMessage{}, json{{"guid", ""}, {"type", -1}}},
        {"connect", connect,
         json{{"guid", "g"},
              {"openId", "o"},
              {"type", 1},
              {"attr", {{"env_info", {{"app", "Servalo"}}}}}}},
        {"callback", callback,
         json{{"guid", ""}, {"type", 6}, {"callback", {{"task_id", "t"}, {"type", 3}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::parse(c.message.toJsonText()), c.expected);
        EXPECT_EQ(c.message.toJsonText().find(' '), std::string::npos) << "compact text";
    }
}

TEST(TaskMessageReponseItem, ConvertsValuesLikeTheModelMapping) {
    struct Case {
        const char* name;
        json input;
        std::optional<TaskMessageReponseItem> expected;
    };
    const Case cases[] = {
        {"all strings and numbers",
         json{{"TaskId", "t1"},
              {"BusinessId", "b"},
              {"Type", 2},
              {"Content", "c"},
              {"EndTime", 1700000000},
              {"OpenId", "o"}},
         TaskMessageReponseItem{"t1", "b", 2, "c", 1700000000, "o"}},
        {"numbers become texts, numeric texts become numbers",
         json{{"TaskId", 42}, {"Type", "7"}, {"EndTime", "12.9"}},
         TaskMessageReponseItem{.taskId = "42", .type = 7, .endTime = 12}},
        {"unconvertible values leave the field empty",
         json{{"TaskId", json::array()}, {"Type", "seven"}, {"Content", json::object()}},
         TaskMessageReponseItem{}},
        {"an empty object maps to an empty item", json::object(), TaskMessageReponseItem{}},
        {"a number is no item", json(5), std::nullopt},
        {"an array is no item", json::array({1}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TaskMessageReponseItem::fromJson(c.input), c.expected);
    }
}

TEST(TaskMessageReponseItem, PublishedObjectLeavesOutAbsentTexts) {
    const TaskMessageReponseItem item{.taskId = "t", .type = 4};
    EXPECT_EQ(item.toJson(), (json{{"TaskId", "t"}, {"Type", 4}, {"EndTime", 0}}));
}

TEST(WebSocketResponse, ReadsResultMessageAndItems) {
    auto response = WebSocketResponse::fromJson(
        json{{"Ret", "3"}, {"Msg", "ok"}, {"Items", {{{"TaskId", "a"}}, 5}}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ret, 3);
    EXPECT_EQ(response->msg, "ok");
    EXPECT_EQ(response->items.size(), 2u);

    auto withoutItems = WebSocketResponse::fromJson(json{{"Items", "none"}});
    ASSERT_TRUE(withoutItems);
    EXPECT_TRUE(withoutItems->items.empty());
    EXPECT_FALSE(WebSocketResponse::fromJson(json::array()));
}

}  // namespace
