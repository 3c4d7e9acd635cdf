// The device-identifier facade against the stand-in: a device that cannot keep an identity of
// its own gets its identifiers from the token exchange, the same ones for the same token.

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QANMacSentu/QANMacSentu.h"
#include "QANMacSentu/SentuLocalService.h"
#include "backend_test.h"

namespace qan_backend::testing {
namespace {

using nlohmann::json;

using SentuTest = BackendTest;

TEST_F(SentuTest, ADeviceWithoutALocalIdentityGetsOneFromTheStandIn) {
    // A file where the identity folder would be: no identity can be kept locally.
    const auto folder = root_.path() / "identity";
    std::ofstream(folder) << "not a folder";
    QANMacSentu sentu(
        {[folder](const std::string&) { return std::make_unique<SentuLocalService>(folder); },
         [this]() -> QANMacTessel& { return publicStore(); }});
    sentu.setTokenExchangeProxy([this](const json& body, QANMacSentu::TokenExchangeSuccess success,
                                       QANMacSentu::TokenExchangeFailure failure) {
        client().sendQANJsonCmd(
            QANMacJsonCmdRequest::initV3WithApi("qanmac_get_sentu_by_token", body),
            [success](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
                success(response ? response->responseObject : json::object());
            },
            failure);
    });
    sentu.setupWithAppKey("qan-sample", true);
    sentu.preWarm();

    std::optional<std::pair<std::string, std::string>> answer;
    sentu.getSENTUWithBlock([&](const std::string& q16, const std::string& q36) {
        if (!q36.empty()) answer = {q16, q36};
    });
    ASSERT_TRUE(drainUntil([&] { return answer.has_value() || !sentu.getSentu36().empty(); }))
        << "no identifier arrived";
    const std::string q36 = answer ? answer->second : sentu.getSentu36();
    EXPECT_THAT(q36, ::testing::MatchesRegex(
                         "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));

    const auto exchanges = backend_->commands("qanmac_get_sentu_by_token");
    ASSERT_FALSE(exchanges.empty());
    EXPECT_EQ(exchanges.back().value("funcRet", -1), 0);
    EXPECT_EQ(exchanges.back()["body"].value("platform", 0), 1);
    // The same token answers the same identifiers.
    const std::string token = sentu.getToken();
    ASSERT_FALSE(token.empty());
    const Outcome again = sendV3("qanmac_get_sentu_by_token",
                                 {{"platform", 1}, {"token", token}, {"use_q16", false}});
    EXPECT_EQ(again.object().value("q36", ""), q36);
}

}  // namespace
}  // namespace qan_backend::testing
