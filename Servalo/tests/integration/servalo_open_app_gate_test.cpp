// A shortcut's start of its app passes the store's exclusivity check before it reaches the
// engine: the service asks the store, then delivers or refuses.

#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "service_fixture.h"
#include "test_client.h"

namespace servalo::testing {
namespace {

constexpr int kLongTimeoutMs = 60000;

struct GateCase {
    const char* name;
    const char* verdict;  // the store's canProceed
    bool refused;         // else the engine answers, whatever its own result
};

class OpenAppGate : public ServiceFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(OpenAppGate, StartAppWaitsForTheStoresVerdict) {
    const GateCase& c = GetParam();
    installStore({"--exclusive", c.verdict});
    startService();
    startEngine("engine");
    TestClient shortcut(socketPath_, {});
    ASSERT_TRUE(shortcut.connect("com.example.game"));

    const TestClient::Answer answer = shortcut.request(
        message("startApp", "engine", {{"packageName", "com.example.game"}}), kLongTimeoutMs);
    ASSERT_TRUE(answer.arrived);
    if (c.refused) {
        EXPECT_EQ(answer.code, 1010);
        EXPECT_EQ(answer.response.from, "service");
    } else {
        EXPECT_NE(answer.code, 1010);
        EXPECT_EQ(answer.response.from, "engine");
    }
    auto asked = waitForStoreRecord([](const nlohmann::json& r) {
        return r.value("action", "") == "checkExclusiveForOpenApp";
    });
    ASSERT_TRUE(asked);
    EXPECT_EQ((*asked)["from"], "com.example.game");
    EXPECT_EQ((*asked)["info"]["engine_type"], "engine");
}

INSTANTIATE_TEST_SUITE_P(Verdicts, OpenAppGate,
                         ::testing::Values(GateCase{"refused", "0", true},
                                           GateCase{"allowed", "1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servalo::testing
