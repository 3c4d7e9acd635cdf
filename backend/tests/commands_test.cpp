// The JSON commands besides the page data, sent by the product's client: each answer in the
// shape its reader takes, a scripted answer in its place, and the refusals of the access layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_test.h"

namespace qan_backend::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

using CommandsTest = BackendTest;

TEST_F(CommandsTest, TheDeviceIdentifierIsStablePerToken) {
    const json body = {{"platform", 1}, {"token", "device-token-1"}, {"use_q16", false}};
    const Outcome first = sendV3("qanmac_get_sentu_by_token", body);
    const Outcome again = sendV3("qanmac_get_sentu_by_token", body);
    const Outcome other =
        sendV3("qanmac_get_sentu_by_token", {{"platform", 1}, {"token", "device-token-2"}});

    ASSERT_FALSE(first.error) << describe(*first.error);
    EXPECT_EQ(first.object().value("code", -1), 0);
    EXPECT_THAT(
        first.object().value("q36", ""),
        ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    EXPECT_EQ(first.object().value("q16", "").size(), 16u);
    EXPECT_EQ(first.object(), again.object());
    EXPECT_NE(first.object().value("q36", ""), other.object().value("q36", ""));
    // The request log never shows the token.
    const auto seen = backend_->commands("qanmac_get_sentu_by_token");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]["body"]["token"], "<hidden>");
    EXPECT_EQ(seen[0]["sentu36"], kSentu36);
}

TEST_F(CommandsTest, TheDeviceMayDoEverythingByDefault) {
    const Outcome hard =
        sendV3("qanmac_device_hard_check",
               {{"env_info", json::object()}, {"req_source", 0}, {"check_timing", 0}});
    ASSERT_FALSE(hard.error) << describe(*hard.error);
    EXPECT_EQ(hard.object().value("code", -1), 0);
    EXPECT_TRUE(hard.object().value("msg", json()).is_string());
    EXPECT_EQ(hard.object().value("exp_id", json()), json::array());
    for (const char* what :
         {"cpu", "gpu", "vice_gpu", "memory", "sys_version", "cpu_core_number"}) {
        EXPECT_EQ(hard.object()["data"].value(std::string("is_") + what + "_allowed", false), true)
            << what;
        EXPECT_EQ(hard.object()["data"].value(std::string(what) + "_exp_id", -1), 0) << what;
    }
    const Outcome soft = sendV3("qanmac_device_soft_check",
                                {{"pkg_name", "com.velmora.sample.lumennotes"}, {"pkg_size", 0}});
    ASSERT_FALSE(soft.error) << describe(*soft.error);
    EXPECT_EQ(soft.object(),
              (json{{"code", 0}, {"msg", ""}, {"data", json::array()}, {"exp_id", json::array()}}));
}

TEST_F(CommandsTest, TheRequestListKeepsOnlyTheSizeOfALargeBody) {
    const json body = {{"env_info", {{"blob", std::string(100 * 1024, 'e')}}}};
    ASSERT_FALSE(sendV3("qanmac_device_hard_check", body).error);
    const auto seen = backend_->commands("qanmac_device_hard_check");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_THAT(seen[0].value("body", json()).get<std::string>(), ::testing::EndsWith("not kept>"));
    EXPECT_EQ(seen[0].value("api", ""), "qanmac_device_hard_check");
}

TEST_F(CommandsTest, AppAnswersComeFromTheCatalogue) {
    const Outcome config = sendV3(
        "qanmac_get_prismel_conf",
        {{"android", "Android13"},
         {"groups", {"com.velmora.sample.lumennotes", "com.velmora.sample.tidepool", "none"}}});
    ASSERT_FALSE(config.error) << describe(*config.error);
    EXPECT_EQ(config.object().value("ret_code", -1), 0);
    EXPECT_TRUE(config.object().value("ret_msg", json()).is_string());
    const json items = config.object()["config"]["items"];
    EXPECT_TRUE(config.object()["config"].value("app_id", json()).is_string());
    ASSERT_EQ(items.size(), 1u);  // only the app whose documents the catalogue has
    EXPECT_EQ(items[0]["group"], "com.velmora.sample.lumennotes");
    EXPECT_EQ(items[0]["key_values"][0]["key"], "appconfigjson");
    EXPECT_EQ(json::parse(items[0]["key_values"][0]["value"].get<std::string>())["aspectRatio"],
              json({16, 9}));

    const Outcome known = sendV3("qanmac_get_install_source", {{"source_id", "Ab3"}});
    ASSERT_FALSE(known.error) << describe(*known.error);
    const json source = json::parse(known.object().value("source", ""), nullptr, false);
    EXPECT_EQ(source.value("channel_id", ""), "1001");
    EXPECT_EQ(source.value("pkg_name", ""), "com.velmora.sample.lumennotes");
    EXPECT_TRUE(source.value("client_pseudo_protocol", json()).is_string());
    EXPECT_EQ(sendV3("qanmac_get_install_source", {{"source_id", "Zz9"}}).object(), json::object());

    const Outcome updates =
        sendV3("qanmac_check_app_update", {{"guid", kSentu36},
                                           {"apps",
                                            {{{"pkg_name", "com.velmora.sample.orbithopper"},
                                              {"src_version_code", 30},
                                              {"dst_version_code", 31}},
                                             {{"pkg_name", "com.velmora.sample.tidepool"},
                                              {"src_version_code", 7},
                                              {"dst_version_code", 7}},
                                             {{"pkg_name", "com.example.unknown"},
                                              {"src_version_code", 1},
                                              {"dst_version_code", 2}}}}});
    ASSERT_FALSE(updates.error) << describe(*updates.error);
    EXPECT_EQ(updates.object()["results"],
              json::parse(R"([{"pkg_name":"com.velmora.sample.orbithopper","code":0,"has_update":1},
                              {"pkg_name":"com.velmora.sample.tidepool","code":0,"has_update":0},
                              {"pkg_name":"com.example.unknown","code":1,"has_update":0}])"));
}

TEST_F(CommandsTest, AScriptReplacesAnAnswer) {
    ASSERT_TRUE(backend_->script(json::array(
        {{{"api", "qanmac_device_hard_check"}, {"funcRet", 7}, {"errorMsg", "device refused"}},
         {{"api", "qanmac_device_soft_check"},
          {"body", {{"code", 0}, {"data", {{{"dimension_id", 5}}}}}},
          {"times", 1}},
         {{"api", "qanmac_check_app_update"}, {"status", 503}}})));

    const Outcome refused = sendV3("qanmac_device_hard_check", json::object());
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->domain, QANMacHttpErrorDomainAcc);
    EXPECT_EQ(refused.error->code, 7);
    EXPECT_EQ(refused.error->message, "device refused");

    EXPECT_EQ(
        sendV3("qanmac_device_soft_check", json::object()).object()["data"][0]["dimension_id"], 5);
    // Used once: the stand-in's own answer follows.
    EXPECT_EQ(sendV3("qanmac_device_soft_check", json::object()).object()["data"], json::array());

    const Outcome failed = sendV3("qanmac_check_app_update", {{"apps", json::array()}});
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain, QANMacHttpErrorDomainResponse);
    EXPECT_EQ(failed.error->code, 503);

    ASSERT_TRUE(backend_->clearScripts());
    EXPECT_FALSE(sendV3("qanmac_device_hard_check", json::object()).error);
}

TEST_F(CommandsTest, RefusalsAreFailedCommandsWithAReason) {
    struct Case {
        const char* name;
        std::function<Outcome()> send;
        int64_t code;
        std::string says;
    };
    const Case cases[] = {
        {"unknown API", [&] { return sendV3("qanmac_no_such_api", json::object()); }, 404,
         "unknown API qanmac_no_such_api"},
        {"malformed body",
         [&] {
             return sendV3("qanmac_get_prismel_conf", {{"groups", 3}});
         },
         400, "groups is not a list"},
        {"malformed page body",
         [&] {
             return sendV2("datasource", {{"layout", 5}});
         },
         400, "layout is not a text"},
        {"malformed lists",
         [&] {
             return sendV2("datasource", {{"listI", {{"cate_id", {{"repInt", {"x"}}}}}}});
         },
         400, "listI.cate_id"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = c.send();
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain, QANMacHttpErrorDomainAcc) << c.name;
        EXPECT_EQ(outcome.error->code, c.code) << c.name;
        EXPECT_THAT(outcome.error->message, HasSubstr(c.says)) << c.name;
    }
}

TEST_F(CommandsTest, ACommandSignedWithAnotherTokenIsRefused) {
    tokenOverride = "not-the-shared-token";
    for (const auto& outcome : {sendV3("qanmac_device_hard_check", json::object()),
                                sendV2("datasource", {{"layout", "AppInfo"}})}) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, QANMacHttpErrorDomainAcc);
        EXPECT_EQ(outcome.error->code, 401);
        EXPECT_THAT(outcome.error->message,
                    ::testing::ContainsRegex("[Ss]ignature does not match"));
        EXPECT_THAT(outcome.error->message, ::testing::Not(HasSubstr(backend_->authToken())));
    }
    const auto seen = backend_->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].value("funcRet", 0), 401);
}

}  // namespace
}  // namespace qan_backend::testing
