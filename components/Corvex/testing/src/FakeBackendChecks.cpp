#include "CorvexTesting/FakeBackendChecks.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace corvex::testing {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isDecimal(const std::string& text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

class Problems {
  public:
    void expectEq(const std::string& what, const std::string& seen, const std::string& wanted) {
        if (seen != wanted)
            list_.push_back(what + ": got \"" + seen + "\", want \"" + wanted + "\"");
    }
    void add(const std::string& problem) { list_.push_back(problem); }
    std::vector<std::string> take() { return std::move(list_); }

  private:
    std::vector<std::string> list_;
};

void checkHeaderOrder(const FakeHttpRequest& request, const std::vector<std::string>& wanted,
                      Problems& problems) {
    std::vector<std::string> seen;
    for (const auto& name : request.headerNames()) {
        const bool isAccess = std::any_of(wanted.begin(), wanted.end(),
                                          [&](const std::string& w) { return sameName(w, name); });
        if (isAccess) seen.push_back(name);
    }
    bool same = seen.size() == wanted.size();
    for (size_t i = 0; same && i < seen.size(); ++i) same = sameName(seen[i], wanted[i]);
    if (!same) {
        std::string text;
        for (const auto& name : seen) text += name + " ";
        std::string want;
        for (const auto& name : wanted) want += name + " ";
        problems.add("access header order: got [" + text + "], want [" + want + "]");
    }
}

void checkCommonHeaders(const FakeHttpRequest& request, const JsonCmdExpectation& expect,
                        Problems& problems) {
    problems.expectEq("Content-Type", request.header("Content-Type").value_or("<none>"),
                      "application/json");
    problems.expectEq("User-Agent", request.header("User-Agent").value_or("<none>"),
                      "QANMacNative/1.0");
    problems.expectEq("Ual-Access-Businessid",
                      request.header("Ual-Access-Businessid").value_or("<none>"), "qanmac");
    const auto requestId = request.header("Ual-Access-Requestid");
    if (!requestId || !isDecimal(*requestId)) {
        problems.add("Ual-Access-Requestid missing or not decimal");
    } else if (expect.requestId) {
        problems.expectEq("Ual-Access-Requestid", *requestId, *expect.requestId);
    }
    problems.expectEq("Ual-Access-Guid", request.header("Ual-Access-Guid").value_or(""),
                      expect.sentu36);
}

void checkV3(const FakeHttpRequest& request, const JsonCmdExpectation& expect, Problems& problems) {
    const std::string time = request.header("Ual-Access-Timestamp").value_or("");
    const std::string nonce = request.header("Ual-Access-Nonce").value_or("");
    if (!isDecimal(time)) problems.add("Ual-Access-Timestamp missing or not decimal: " + time);
    if (!isDecimal(nonce) || std::stoull(nonce) > 4294967294ULL) {
        problems.add("Ual-Access-Nonce missing or out of range: " + nonce);
    }
    problems.expectEq("Ual-Access-Signature", request.header("Ual-Access-Signature").value_or(""),
                      backendSignature(request.body, time, expect.token, nonce));
    if (request.method == "GET" && !request.body.empty()) problems.add("GET with a body");
    const std::string loginType = expect.loginType == "KC"   ? "1"
                                  : expect.loginType == "NV" ? "2"
                                                             : "";
    problems.expectEq("Ual-Access-Login-Type", request.header("Ual-Access-Login-Type").value_or(""),
                      loginType);
    problems.expectEq("Ual-Access-Openid", request.header("Ual-Access-Openid").value_or(""),
                      loginType.empty() ? "" : expect.openId);
    problems.expectEq("Ual-Access-Access-Token",
                      request.header("Ual-Access-Access-Token").value_or(""),
                      loginType.empty() ? "" : expect.accessToken);
}

void checkV2(const FakeHttpRequest& request, const JsonCmdExpectation& expect, Problems& problems) {
    problems.expectEq("method", request.method, "POST");
    problems.expectEq("scene query", request.query("scene").value_or("<none>"), expect.scene);
    for (const char* v3Only :
         {"Ual-Access-Timestamp", "Ual-Access-Nonce", "Ual-Access-Signature",
          "Ual-Access-Login-Type", "Ual-Access-Openid", "Ual-Access-Access-Token"}) {
        if (request.header(v3Only)) problems.add(std::string("version 2 sent ") + v3Only);
    }
    const nlohmann::json sent = nlohmann::json::parse(request.body, nullptr, false);
    if (!sent.is_object() || !sent.contains("body") || !sent.contains("head") ||
        !sent["body"].is_object() || !sent["head"].is_object()) {
        problems.add("version-2 parameters are not {\"body\": {...}, \"head\": {...}}");
        return;
    }
    const nlohmann::json& body = sent["body"];
    const nlohmann::json& head = sent["head"];
    problems.expectEq("body.bid", body.value("bid", std::string("<none>")), "qanmac");
    problems.expectEq("head.cmd", head.value("cmd", std::string("<none>")), expect.api);
    problems.expectEq("head.deviceInfo", head.value("deviceInfo", nlohmann::json()).dump(),
                      R"({"platform":4})");
    problems.expectEq("head.userInfo", head.value("userInfo", nlohmann::json()).dump(),
                      nlohmann::json{{"sentu36", expect.sentu36}, {"guid", expect.sentu36}}.dump());
    problems.expectEq("head.hostAppInfo", head.value("hostAppInfo", nlohmann::json()).dump(),
                      nlohmann::json{{"scene", expect.scene}}.dump());
    const nlohmann::json time = head.value("milliSecond", nlohmann::json());
    const nlohmann::json auth = head.value("authInfo", nlohmann::json::object());
    const nlohmann::json nonce = auth.value("nonce", nlohmann::json());
    if (!time.is_number_integer()) problems.add("head.milliSecond is not an integer");
    if (!nonce.is_number_unsigned() || nonce.get<uint64_t>() > 4294967294ULL) {
        problems.add("head.authInfo.nonce missing or out of range");
    }
    if (time.is_number_integer() && nonce.is_number_integer()) {
        problems.expectEq("head.authInfo.signature", auth.value("signature", std::string("<none>")),
                          backendSignature(body.dump(), std::to_string(time.get<int64_t>()),
                                           expect.token, std::to_string(nonce.get<uint64_t>())));
    }
    problems.expectEq("head.authInfo.businessId", auth.value("businessId", std::string("<none>")),
                      "qanmac");
    nlohmann::json login = nlohmann::json::object();
    if (expect.loginType == "KC") {
        login = {{"authType", 1}, {"kxOpenId", expect.openId}, {"A2", expect.accessToken}};
    } else if (expect.loginType == "NV") {
        login = {{"authType", 2},
                 {"nuvikOpenId", expect.openId},
                 {"nuvikAccessToken", expect.accessToken}};
    }
    nlohmann::json seenLogin = nlohmann::json::object();
    for (const char* key : {"authType", "kxOpenId", "A2", "nuvikOpenId", "nuvikAccessToken"}) {
        if (auth.contains(key)) seenLogin[key] = auth[key];
    }
    problems.expectEq("head.authInfo login fields", seenLogin.dump(), login.dump());
}

}  // namespace

std::string backendSignature(const std::string& bodyJson, const std::string& time,
                             const std::string& token, const std::string& nonce) {
    const std::string text = bodyJson + time + token + nonce;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::vector<std::string> expectedAccessHeaderOrder(const JsonCmdExpectation& expect) {
    std::vector<std::string> names = {"Content-Type", "User-Agent", "Ual-Access-Businessid",
                                      "Ual-Access-Requestid"};
    if (!expect.sentu36.empty()) names.push_back("Ual-Access-Guid");
    if (expect.version == "v3") {
        names.insert(names.end(),
                     {"Ual-Access-Timestamp", "Ual-Access-Nonce", "Ual-Access-Signature"});
        if (expect.loginType == "KC" || expect.loginType == "NV") {
            names.insert(names.end(),
                         {"Ual-Access-Login-Type", "Ual-Access-Openid", "Ual-Access-Access-Token"});
        }
    }
    return names;
}

std::vector<std::string> checkJsonCommand(const FakeHttpRequest& request,
                                          const JsonCmdExpectation& expect) {
    Problems problems;
    problems.expectEq("path", request.path(), "/" + expect.version + "/" + expect.api);
    checkHeaderOrder(request, expectedAccessHeaderOrder(expect), problems);
    checkCommonHeaders(request, expect, problems);
    if (expect.version == "v3") {
        checkV3(request, expect, problems);
    } else if (expect.version == "v2") {
        checkV2(request, expect, problems);
    } else {
        problems.add("unknown version " + expect.version);
    }
    return problems.take();
}

}  // namespace corvex::testing
