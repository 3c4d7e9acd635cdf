#include "StorvaneEngine/QANSocketDataSender.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

TEST(QANSocketDataSender, KeepsTextAndNumbersAndDropsTheRest) {
    storvane::testing::StoreTestEnvironment env;
    std::string action;
    nlohmann::json info;
    std::optional<std::string> target = "unset";
    QANSocketDataSender::setTransport(
        [&](const std::string& a, const nlohmann::json& i, const std::optional<std::string>& to) {
            action = a;
            info = i;
            target = to;
            return true;
        });
    EXPECT_TRUE(
        QANSocketDataSender::sendMessage("startEngine",
                                         nlohmann::json{{"engine_type", "wine"},
                                                        {"pid", 42},
                                                        {"ratio", 1.5},
                                                        {"list", nlohmann::json::array({1})},
                                                        {"nested", {{"a", 1}}}},
                                         std::nullopt));
    EXPECT_EQ(action, "startEngine");
    EXPECT_EQ(info, (nlohmann::json{{"engine_type", "wine"}, {"pid", "42"}, {"ratio", "1.5"}}));
    EXPECT_EQ(target, std::nullopt);
    EXPECT_TRUE(QANSocketDataSender::sendMessage("restartAppStore", std::nullopt, "service"));
    EXPECT_EQ(info, nlohmann::json::object());
    EXPECT_EQ(target, "service");
    EXPECT_TRUE(env.logs.contains(2, "sendMessage: restartAppStore info:{}"));
    QANSocketDataSender::setTransport(nullptr);
}

}  // namespace
