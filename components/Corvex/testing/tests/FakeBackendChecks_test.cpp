// The access-layer checks catch each way a command can be malformed.

#include "CorvexTesting/FakeBackendChecks.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvex::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kToken = "tok";
constexpr const char* kSentu = "0f8fad5b-d9cb-469f-a165-70867728950e";

FakeHttpRequest wellFormedV3() {
    FakeHttpRequest request;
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

FakeHttpRequest wellFormedV2() {
    FakeHttpRequest request;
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

void setHeader(FakeHttpRequest& request, const std::string& name, const std::string& value) {
    for (auto& field : request.headers) {
        if (field.first == name) field.second = value;
    }
}

TEST(FakeBackendChecks, AcceptWellFormedCommands) {
    EXPECT_THAT(checkJsonCommand(wellFormedV3(), expectation("v3")), IsEmpty());
    EXPECT_THAT(checkJsonCommand(wellFormedV2(), expectation("v2")), IsEmpty());
}

TEST(FakeBackendChecks, FlagEachFault) {
    struct Case {
        const char* name;
        std::string version;
        std::function<void(FakeHttpRequest&)> spoil;
        std::string problem;
    };
    const Case cases[] = {
        {"wrong path", "v3", [](FakeHttpRequest& r) { r.target = "/v2/api"; }, "path"},
        {"signature", "v3", [](FakeHttpRequest& r) { setHeader(r, "Ual-Access-Nonce", "43"); },
         "Ual-Access-Signature"},
        {"body changed after signing", "v3", [](FakeHttpRequest& r) { r.body = R"({"a":2})"; },
         "Ual-Access-Signature"},
        {"header order", "v3", [](FakeHttpRequest& r) { std::swap(r.headers[1], r.headers[2]); },
         "access header order"},
        {"identifier missing", "v3",
         [](FakeHttpRequest& r) {
             std::erase_if(r.headers, [](auto& f) { return f.first == "Ual-Access-Guid"; });
         },
         "Ual-Access-Guid"},
        {"v2 business id", "v2",
         [](FakeHttpRequest& r) {
             auto sent = nlohmann::json::parse(r.body);
             sent["body"]["bid"] = "other";
             r.body = sent.dump();
         },
         "body.bid"},
        {"v2 scene", "v2", [](FakeHttpRequest& r) { r.target = "/v2/api?scene=else"; },
         "scene query"},
        {"v2 with v3 headers", "v2",
         [](FakeHttpRequest& r) { r.headers.emplace_back("Ual-Access-Nonce", "1"); },
         "version 2 sent Ual-Access-Nonce"},
        {"v2 not a layout", "v2", [](FakeHttpRequest& r) { r.body = "[]"; },
         "version-2 parameters"},
    };
    for (const auto& c : cases) {
        FakeHttpRequest request = c.version == "v3" ? wellFormedV3() : wellFormedV2();
        c.spoil(request);
        const auto problems = checkJsonCommand(request, expectation(c.version));
        ASSERT_FALSE(problems.empty()) << c.name;
        EXPECT_THAT(problems.front(), HasSubstr(c.problem)) << c.name;
    }
}

TEST(FakeBackendChecks, LoginFieldsFollowTheLoginType) {
    JsonCmdExpectation expect = expectation("v3");
    expect.loginType = "KC";
    expect.openId = "oid";
    expect.accessToken = "atk";
    FakeHttpRequest request = wellFormedV3();
    EXPECT_THAT(checkJsonCommand(request, expect), ::testing::Contains(HasSubstr("Login-Type")));
    request.headers.insert(request.headers.end() - 1, {{"Ual-Access-Login-Type", "1"},
                                                       {"Ual-Access-Openid", "oid"},
                                                       {"Ual-Access-Access-Token", "atk"}});
    EXPECT_THAT(checkJsonCommand(request, expect), IsEmpty());
}

}  // namespace
}  // namespace corvex::testing
