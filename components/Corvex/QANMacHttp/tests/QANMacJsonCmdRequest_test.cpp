// How a command becomes a URL, parameters and headers.

#include "QANMacHttp/QANMacJsonCmdRequest.h"

#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackendChecks.h"
#include "HttpTestFixture.h"

namespace qanmac_http_test {
namespace {

using ::testing::ElementsAreArray;

QANLoginInfo loginOfType(const std::string& type) {
    QANLoginInfo info;
    info.loginType = type;
    info.openId = "open-" + type;
    info.accessToken = "token-" + type;
    info.refreshToken = "refresh";
    return info;
}

std::vector<std::string> namesOf(const QANMacHttpHeaders& headers) {
    std::vector<std::string> names;
    for (const auto& field : headers.fields()) names.push_back(field.first);
    return names;
}

TEST(QANMacJsonCmdRequestUrl, FollowsTheVersionLayout) {
    struct Case {
        const char* name;
        std::shared_ptr<QANMacJsonCmdRequest> request;
        std::string scheme;
        std::string url;
    };
    auto v2 = QANMacJsonCmdRequest::initV2WithApi("list_apps", "store", nlohmann::json::object());
    v2->domain = "acc.example";
    auto v3 = QANMacJsonCmdRequest::initV3WithApi("qanmac_get_sentu_by_token", std::nullopt);
    v3->domain = "acc.example";
    auto given = QANMacJsonCmdRequest::initV3WithApi("x", std::nullopt);
    given->domain = "acc.example";
    given->url = "https://other.example/custom";
    auto emptyApi = QANMacJsonCmdRequest::initV3WithApi("", std::nullopt);
    emptyApi->domain = "h";
    const Case cases[] = {
        {"v2", v2, "https", "https://acc.example/v2/list_apps?scene=store"},
        {"v3", v3, "https", "https://acc.example/v3/qanmac_get_sentu_by_token"},
        {"v3 over http", v3, "http", "http://acc.example/v3/qanmac_get_sentu_by_token"},
        {"caller's url wins", given, "http", "https://other.example/custom"},
        {"empty api", emptyApi, "https", "https://h/v3/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.request->toUrlWithScheme(c.scheme), c.url) << c.name;
    }
    EXPECT_EQ(v3->toUrl(), "https://acc.example/v3/qanmac_get_sentu_by_token");
}

TEST(QANMacJsonCmdRequestMd5, DigestsUtf8Text) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> digest;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"设备", "f55f17362872c3cc83e6199e618c93d2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANMacJsonCmdRequest::md5String(c.text), c.digest) << c.text.value_or("(none)");
    }
    const std::string notUtf8 = "bad\xff\xfe";
    const std::optional<std::string> fallback = QANMacJsonCmdRequest::md5String(notUtf8);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(std::regex_match(*fallback, std::regex("MD5_FAIL_[0-9a-f]+[0-9a-f]{4}")))
        << *fallback;
}

TEST(QANMacJsonCmdRequestMd5, SignatureJoinsBodyTimeTokenNonce) {
    EXPECT_EQ(QANMacJsonCmdRequest::signature(R"({"a":1})", 1700000000, "tok", 42),
              *QANMacJsonCmdRequest::md5String(R"({"a":1})"
                                               "1700000000"
                                               "tok"
                                               "42"));
    EXPECT_EQ(QANMacJsonCmdRequest::signature("", 5, "t", 0),
              corvex::testing::backendSignature("", "5", "t", "0"));
}

class QANMacJsonCmdRequestTest : public HttpTest {};

TEST_F(QANMacJsonCmdRequestTest, HeadersComeInStepOrder) {
    struct Case {
        const char* name;
        std::string version;
        std::string loginType;
        std::string sentu;
        nlohmann::json callerHeaders;
        std::optional<nlohmann::json> commonHeaders;
        std::vector<std::string> order;
        std::map<std::string, std::string> values;
    };
    const Case cases[] = {
        {"v2 plain",
         "v2",
         "",
         kSentu36,
         nlohmann::json::object(),
         std::nullopt,
         {"Content-Type", "User-Agent", "Ual-Access-Businessid", "Ual-Access-Requestid",
          "Ual-Access-Guid"},
         {{"Content-Type", "application/json"}, {"User-Agent", "QANMacNative/1.0"}}},
        {"v3 with KC login",
         "v3",
         "KC",
         kSentu36,
         nlohmann::json::object(),
         std::nullopt,
         {"Content-Type", "User-Agent", "Ual-Access-Businessid", "Ual-Access-Requestid",
          "Ual-Access-Guid", "Ual-Access-Timestamp", "Ual-Access-Nonce", "Ual-Access-Signature",
          "Ual-Access-Login-Type", "Ual-Access-Openid", "Ual-Access-Access-Token"},
         {{"Ual-Access-Login-Type", "1"},
          {"Ual-Access-Openid", "open-KC"},
          {"Ual-Access-Access-Token", "token-KC"}}},
        {"v3 with NV login, identifier unknown",
         "v3",
         "NV",
         "",
         nlohmann::json::object(),
         std::nullopt,
         {"Content-Type", "User-Agent", "Ual-Access-Businessid", "Ual-Access-Requestid",
          "Ual-Access-Timestamp", "Ual-Access-Nonce", "Ual-Access-Signature",
          "Ual-Access-Login-Type", "Ual-Access-Openid", "Ual-Access-Access-Token"},
         {{"Ual-Access-Login-Type", "2"}}},
        {"caller's headers first; type replaced, agent and business id kept",
         "v2",
         "",
         kSentu36,
         {{"Content-Type", "text/plain"},
          {"User-Agent", "Mine/2"},
          {"Ual-Access-Businessid", "other"},
          {"X-Count", 7},
          {"X-Null", nullptr}},
         std::nullopt,
         {"Content-Type", "Ual-Access-Businessid", "User-Agent", "X-Count", "Ual-Access-Requestid",
          "Ual-Access-Guid"},
         {{"Content-Type", "application/json"},
          {"User-Agent", "Mine/2"},
          {"Ual-Access-Businessid", "other"},
          {"X-Count", "7"}}},
        {"common headers overwrite the caller's",
         "v2",
         "",
         kSentu36,
         {{"X-App", "caller"}},
         nlohmann::json{{"X-App", "common"}, {"X-Channel", "beta"}},
         {"X-App", "X-Channel", "Content-Type", "User-Agent", "Ual-Access-Businessid",
          "Ual-Access-Requestid", "Ual-Access-Guid"},
         {{"X-App", "common"}, {"X-Channel", "beta"}}},
    };
    for (const auto& c : cases) {
        login = c.loginType.empty() ? QANLoginInfo{} : loginOfType(c.loginType);
        sentu36 = c.sentu;
        client().setCommHeaderBlock([common = c.commonHeaders] { return common; });
        auto request = c.version == "v2"
                           ? QANMacJsonCmdRequest::initV2WithApi("api", "scene", nullptr)
                           : QANMacJsonCmdRequest::initV3WithApi("api", nlohmann::json{{"k", 1}});
        request->headers = c.callerHeaders;
        request->requestId = 77;
        const QANMacHttpHeaders headers = request->toHeaders(client());
        EXPECT_THAT(namesOf(headers), ElementsAreArray(c.order)) << c.name;
        EXPECT_EQ(headers.get("Ual-Access-Requestid"), "77") << c.name;
        for (const auto& [name, value] : c.values) {
            EXPECT_EQ(headers.get(name), value) << c.name << " " << name;
        }
    }
}

TEST_F(QANMacJsonCmdRequestTest, V3SignsTheBodyFreshlyEachTime) {
    auto request = QANMacJsonCmdRequest::initV3WithApi("api", nlohmann::json{{"b", "x"}});
    const QANMacHttpHeaders first = request->toHeaders(client());
    EXPECT_EQ(first.get("Ual-Access-Signature"),
              corvex::testing::backendSignature(R"({"b":"x"})", *first.get("Ual-Access-Timestamp"),
                                                kToken, *first.get("Ual-Access-Nonce")));
    // A fresh nonce each time: two equal draws in a row are a one-in-four-billion event, so
    // a few tries tell a fresh draw from a kept one.
    bool changed = false;
    for (int i = 0; i < 3 && !changed; ++i) {
        changed =
            request->toHeaders(client()).get("Ual-Access-Nonce") != first.get("Ual-Access-Nonce");
    }
    EXPECT_TRUE(changed);

    auto bodiless = QANMacJsonCmdRequest::initV3WithApi("api", std::nullopt);
    EXPECT_EQ(bodiless->toParameters(client()), std::nullopt);
    const QANMacHttpHeaders empty = bodiless->toHeaders(client());
    EXPECT_EQ(empty.get("Ual-Access-Signature"),
              corvex::testing::backendSignature("", *empty.get("Ual-Access-Timestamp"), kToken,
                                                *empty.get("Ual-Access-Nonce")));
}

TEST_F(QANMacJsonCmdRequestTest, V2BuildsItsParametersOnce) {
    struct Case {
        const char* name;
        std::string loginType;
        nlohmann::json login;
    };
    const Case cases[] = {
        {"no login", "", nlohmann::json::object()},
        {"KC", "KC", {{"authType", 1}, {"kxOpenId", "open-KC"}, {"A2", "token-KC"}}},
        {"NV",
         "NV",
         {{"authType", 2}, {"nuvikOpenId", "open-NV"}, {"nuvikAccessToken", "token-NV"}}},
    };
    for (const auto& c : cases) {
        login = c.loginType.empty() ? QANLoginInfo{} : loginOfType(c.loginType);
        auto request = QANMacJsonCmdRequest::initV2WithApi(
            "list", "home", nlohmann::json{{"bid", "caller"}, {"page", 2}});
        const nlohmann::json params = *request->toParameters(client());
        EXPECT_EQ(params["body"], (nlohmann::json{{"bid", "qanmac"}, {"page", 2}})) << c.name;
        EXPECT_EQ(params["head"]["cmd"], "list");
        EXPECT_EQ(params["head"]["deviceInfo"], (nlohmann::json{{"platform", 4}}));
        EXPECT_EQ(params["head"]["userInfo"],
                  (nlohmann::json{{"sentu36", kSentu36}, {"guid", kSentu36}}));
        EXPECT_EQ(params["head"]["hostAppInfo"], (nlohmann::json{{"scene", "home"}}));
        const nlohmann::json& auth = params["head"]["authInfo"];
        EXPECT_EQ(auth["businessId"], "qanmac");
        EXPECT_EQ(
            auth["signature"],
            corvex::testing::backendSignature(
                params["body"].dump(), std::to_string(params["head"]["milliSecond"].get<int64_t>()),
                kToken, std::to_string(auth["nonce"].get<uint64_t>())));
        nlohmann::json loginFields = nlohmann::json::object();
        for (const char* key : {"authType", "kxOpenId", "A2", "nuvikOpenId", "nuvikAccessToken"}) {
            if (auth.contains(key)) loginFields[key] = auth[key];
        }
        EXPECT_EQ(loginFields, c.login) << c.name;
        // Sent again, the same object carries the same time, nonce and signature.
        EXPECT_EQ(*request->toParameters(client()), params) << c.name;
        EXPECT_FALSE(request->toHeaders(client()).contains("Ual-Access-Signature"));
    }
}

TEST(QANMacHttpHeaders, ReplacesInPlaceWithoutRegardToCase) {
    QANMacHttpHeaders headers{{"Accept", "a"}, {"X-One", "1"}};
    headers.set("x-one", "2");
    headers.setIfAbsent("ACCEPT", "b");
    headers.addAll(nlohmann::json{{"X-Num", 12}, {"X-Skip", nullptr}, {"X-Bool", true}});
    EXPECT_THAT(namesOf(headers), ElementsAreArray({"Accept", "X-One", "X-Bool", "X-Num"}));
    EXPECT_EQ(headers.get("X-ONE"), "2");
    EXPECT_EQ(headers.get("accept"), "a");
    EXPECT_EQ(headers.get("X-Num"), "12");
    EXPECT_EQ(headers.describe({"x-one"}), "{Accept: a, X-One: <hidden>, X-Bool: true, X-Num: 12}");
}

}  // namespace
}  // namespace qanmac_http_test
