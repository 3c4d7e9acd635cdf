#include "Servalo/Handler/QANMessageUtils.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace servalo::handler {
namespace {

using nlohmann::json;

struct BuildCase {
    const char* name;
    std::optional<std::string> code;
    std::optional<json> info;
    std::optional<json> requestId;
    json expected;
};

class MessageUtilsTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(MessageUtilsTest, OptionalKeysOnlyWhenGiven) {
    const BuildCase& c = GetParam();
    EXPECT_EQ(QANMessageUtils::generateMessageInfo("response", "act", "appstore", c.code, c.info,
                                                   c.requestId),
              c.expected);
}

const json kBase = {
    {"type", "response"}, {"to", "appstore"}, {"action", "act"}, {"from", "service"}};

json with(json base, const json& extra) {
    base.update(extra);
    return base;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, MessageUtilsTest,
    ::testing::Values(BuildCase{"Bare", std::nullopt, std::nullopt, std::nullopt, kBase},
                      BuildCase{"Everything", "0", json{{"k", "v"}}, json("abcd"),
                                with(kBase, {{"error_code", "0"},
                                             {"info", {{"k", "v"}}},
                                             {"request_id", "abcd"}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageUtils, EventHasNeitherCodeNorRequestId) {
    json event = QANMessageUtils::generateEventMessage("quitEngine", "wine", std::nullopt);
    EXPECT_EQ(
        event,
        (json{{"type", "event"}, {"to", "wine"}, {"action", "quitEngine"}, {"from", "service"}}));
}

TEST(MessageUtils, DataIsCompactJsonOrNothing) {
    EXPECT_EQ(QANMessageUtils::generateData(json{{"a", 1}}), "{\"a\":1}");
    EXPECT_FALSE(QANMessageUtils::generateData(json{{"a", std::string("\xff\xfe")}}));
}

}  // namespace
}  // namespace servalo::handler
