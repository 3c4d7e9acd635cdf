// The access-layer checks catch each way a command can be malformed; a server admits only
// commands signed with its token.

#include "qan_backend/command_access.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qan_backend {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kToken = "s3cr3t";
constexpr const char* kSentu = "0f8fad5b-d9cb-469f-a165-70867728950e";

HttpRequestRecord wellFormedV3() {
    HttpRequestRecord request;
    request.method = "POST";
    request.target = "/v3/api";
    request.body = R"({"a":1})";
    request.headers = {
        {"Host", "127.0.0.1"},
        {"Content-Type", "application/json"},
        {"User-Agent", "QANMacNative/1.0"},
        {"Ual-Access-Businessid", "qanmac"},
        {"Ual-Access-Requestid", "3"},
        {"Ual-Access-Guid", kSentu},
        {"Ual-Access-Timestamp", "1700000000"},
        {"Ual-Access-Nonce", "42"},
        {"Ual-Access-Signature", backendSignature(request.body, "1700000000", kToken, "42")},
        {"Content-Length", "7"}};
    return request;
}

HttpRequestRecord wellFormedV2() {
    HttpRequestRecord request;
    request.method = "POST";
    request.target = "/v2/api?scene=home";
    const nlohmann::json body = {{"bid", "qanmac"}, {"page", 1}};
    const nlohmann::json head = {
        {"cmd", "api"},
        {"deviceInfo", {{"platform", 4}}},
        {"userInfo", {{"sentu36", kSentu}, {"guid", kSentu}}},
        {"hostAppInfo", {{"scene", "home"}}},
        {"milliSecond", 1700000000},
        {"authInfo",
         {{"signature", backendSignature(body.dump(), "1700000000", kToken, "42")},
          {"nonce", 42U},
          {"businessId", "qanmac"}}}};
    request.body = nlohmann::json{{"body", body}, {"head", head}}.dump();
    request.headers = {{"Content-Type", "application/json"},
                       {"User-Agent", "QANMacNative/1.0"},
                       {"Ual-Access-Businessid", "qanmac"},
                       {"Ual-Access-Requestid", "3"},
                       {"Ual-Access-Guid", kSentu}};
    return request;
}

JsonCmdExpectation expectation(const std::string& version) {
    JsonCmdExpectation expect;
    expect.version = version;
    expect.api = "api";
    expect.scene = "home";
    expect.token = kToken;
    expect.sentu36 = kSentu;
    return expect;
}

void setHeader(HttpRequestRecord& request, const std::string& name, const std::string& value) {
    for (auto& field : request.headers) {
        if (field.first == name) field.second = value;
    }
}

TEST(CommandAccess, AcceptWellFormedCommands) {
    EXPECT_THAT(checkJsonCommand(wellFormedV3(), expectation("v3")), IsEmpty());
    EXPECT_THAT(checkJsonCommand(wellFormedV2(), expectation("v2")), IsEmpty());
}

TEST(CommandAccess, FlagEachFault) {
    struct Case {
        const char* name;
        std::string version;
        std::function<void(HttpRequestRecord&)> spoil;
        std::string problem;
    };
    const Case cases[] = {
        {"wrong path", "v3", [](HttpRequestRecord& r) { r.target = "/v2/api"; }, "path"},
        {"signature", "v3", [](HttpRequestRecord& r) { setHeader(r, "Ual-Access-Nonce", "43"); },
         "Ual-Access-Signature"},
        {"body changed after signing", "v3", [](HttpRequestRecord& r) { r.body = R"({"a":2})"; },
         "Ual-Access-Signature"},
        {"header order", "v3", [](HttpRequestRecord& r) { std::swap(r.headers[1], r.headers[2]); },
         "access header order"},
        {"identifier missing", "v3",
         [](HttpRequestRecord& r) {
             std::erase_if(r.headers, [](auto& f) { return f.first == "Ual-Access-Guid"; });
         },
         "Ual-Access-Guid"},
        {"v2 business id", "v2",
         [](HttpRequestRecord& r) {
             auto sent = nlohmann::json::parse(r.body);
             sent["body"]["bid"] = "other";
             r.body = sent.dump();
         },
         "body.bid"},
        {"v2 scene", "v2", [](HttpRequestRecord& r) { r.target = "/v2/api?scene=else"; },
         "scene query"},
        {"v2 with v3 headers", "v2",
         [](HttpRequestRecord& r) { r.headers.emplace_back("Ual-Access-Nonce", "1"); },
         "version 2 sent Ual-Access-Nonce"},
        {"v2 not a layout", "v2", [](HttpRequestRecord& r) { r.body = "[]"; },
         "version-2 parameters"},
    };
    for (const auto& c : cases) {
        HttpRequestRecord request = c.version == "v3" ? wellFormedV3() : wellFormedV2();
        c.spoil(request);
        const auto problems = checkJsonCommand(request, expectation(c.version));
        ASSERT_FALSE(problems.empty()) << c.name;
        EXPECT_THAT(problems.front(), HasSubstr(c.problem)) << c.name;
    }
}

TEST(CommandAccess, LoginFieldsFollowTheLoginType) {
    JsonCmdExpectation expect = expectation("v3");
    expect.loginType = "KC";
    expect.openId = "oid";
    expect.accessToken = "atk";
    HttpRequestRecord request = wellFormedV3();
    EXPECT_THAT(checkJsonCommand(request, expect), ::testing::Contains(HasSubstr("Login-Type")));
    request.headers.insert(request.headers.end() - 1, {{"Ual-Access-Login-Type", "1"},
                                                       {"Ual-Access-Openid", "oid"},
                                                       {"Ual-Access-Access-Token", "atk"}});
    EXPECT_THAT(checkJsonCommand(request, expect), IsEmpty());
}

TEST(CommandAccess, AdmitTakesWhatTheCommandCarries) {
    const Admission v3 = admitJsonCommand(wellFormedV3(), kToken);
    ASSERT_TRUE(v3.command) << ::testing::PrintToString(v3.problems);
    EXPECT_EQ(v3.command->version, "v3");
    EXPECT_EQ(v3.command->api, "api");
    EXPECT_EQ(v3.command->sentu36, kSentu);
    EXPECT_EQ(v3.command->body, nlohmann::json({{"a", 1}}));

    const Admission v2 = admitJsonCommand(wellFormedV2(), kToken);
    ASSERT_TRUE(v2.command) << ::testing::PrintToString(v2.problems);
    EXPECT_EQ(v2.command->scene, "home");
    EXPECT_EQ(v2.command->body, nlohmann::json({{"bid", "qanmac"}, {"page", 1}}));
    EXPECT_EQ(v2.command->loginType, "");
}

TEST(CommandAccess, AdmitReadsTheLoginOfEitherVersion) {
    HttpRequestRecord v3 = wellFormedV3();
    v3.headers.insert(v3.headers.end() - 1, {{"Ual-Access-Login-Type", "2"},
                                             {"Ual-Access-Openid", "oid"},
                                             {"Ual-Access-Access-Token", "atk"}});
    const Admission fromHeaders = admitJsonCommand(v3, kToken);
    ASSERT_TRUE(fromHeaders.command) << ::testing::PrintToString(fromHeaders.problems);
    EXPECT_EQ(fromHeaders.command->loginType, "NV");
    EXPECT_EQ(fromHeaders.command->openId, "oid");
    EXPECT_EQ(fromHeaders.command->accessToken, "atk");

    HttpRequestRecord v2 = wellFormedV2();
    auto sent = nlohmann::json::parse(v2.body);
    sent["head"]["authInfo"].update({{"authType", 1}, {"kxOpenId", "k"}, {"A2", "a2"}});
    v2.body = sent.dump();
    const Admission fromAuthInfo = admitJsonCommand(v2, kToken);
    ASSERT_TRUE(fromAuthInfo.command) << ::testing::PrintToString(fromAuthInfo.problems);
    EXPECT_EQ(fromAuthInfo.command->loginType, "KC");
    EXPECT_EQ(fromAuthInfo.command->openId, "k");
    EXPECT_EQ(fromAuthInfo.command->accessToken, "a2");
}

TEST(CommandAccess, AdmitRefusesWithAReasonAndNeverQuotesSecrets) {
    struct Case {
        const char* name;
        std::function<HttpRequestRecord()> make;
        std::string token;
        std::string problem;
    };
    const Case cases[] = {
        {"other token", wellFormedV3, "not-the-token", "Ual-Access-Signature does not match"},
        {"no token configured", wellFormedV3, "", "no auth token"},
        {"unknown path",
         [] {
             HttpRequestRecord r = wellFormedV3();
             r.target = "/v4/api";
             return r;
         },
         kToken, "path is not"},
        {"nested path",
         [] {
             HttpRequestRecord r = wellFormedV3();
             r.target = "/v3/a/../b";
             return r;
         },
         kToken, "path is not"},
        {"v3 body not an object",
         [] {
             HttpRequestRecord r = wellFormedV3();
             r.body = "[1]";
             setHeader(r, "Ual-Access-Signature",
                       backendSignature(r.body, "1700000000", kToken, "42"));
             return r;
         },
         kToken, "not a JSON object"},
        {"v2 not a layout",
         [] {
             HttpRequestRecord r = wellFormedV2();
             r.body = "{\"body\":3}";
             return r;
         },
         kToken, "version-2 parameters"},
        {"v2 fields of the wrong kind",
         [] {
             HttpRequestRecord r = wellFormedV2();
             auto sent = nlohmann::json::parse(r.body);
             sent["body"]["bid"] = 7;
             sent["head"]["authInfo"] = "text";
             sent["head"]["userInfo"] = 5;
             r.body = sent.dump();
             return r;
         },
         kToken, "body.bid"},
        {"nonce beyond 64 bits",
         [] {
             HttpRequestRecord r = wellFormedV3();
             setHeader(r, "Ual-Access-Nonce", "99999999999999999999");
             return r;
         },
         kToken, "Ual-Access-Nonce"},
        {"forged access token",
         [] {
             HttpRequestRecord r = wellFormedV3();
             r.headers.insert(r.headers.end() - 1, {{"Ual-Access-Login-Type", "3"},
                                                    {"Ual-Access-Openid", "oid"},
                                                    {"Ual-Access-Access-Token", "atk"}});
             return r;
         },
         kToken, "Login-Type"},
    };
    for (const auto& c : cases) {
        const HttpRequestRecord request = c.make();
        const Admission admission = admitJsonCommand(request, c.token);
        EXPECT_FALSE(admission.command) << c.name;
        ASSERT_FALSE(admission.problems.empty()) << c.name;
        EXPECT_THAT(admission.problems, ::testing::Contains(HasSubstr(c.problem))) << c.name;
        for (const auto& problem : admission.problems) {
            EXPECT_THAT(problem, Not(HasSubstr(kToken))) << c.name;
            EXPECT_THAT(problem,
                        Not(HasSubstr(backendSignature(request.body, "1700000000", kToken, "42"))))
                << c.name;
            EXPECT_THAT(problem, Not(HasSubstr("atk"))) << c.name;
        }
    }
}

}  // namespace
}  // namespace qan_backend
