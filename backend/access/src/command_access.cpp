#include "qan_backend/command_access.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "qan_backend/hex_digest.h"

namespace qan_backend {

namespace {

constexpr uint64_t kMaxNonce = 4294967294ULL;

bool isDecimal(const std::string& text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isNonce(const std::string& text) {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return isDecimal(text) && ec == std::errc() && end == text.data() + text.size() &&
           value <= kMaxNonce;
}

// The text at `key` of an object; `fallback` when the value is missing or not a text.
std::string textAt(const nlohmann::json& object, const char* key, const std::string& fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The value at `key` of an object; null when missing.
nlohmann::json valueAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it != object.end() ? *it : nlohmann::json();
}

class Problems {
  public:
    void expectEq(const std::string& what, const std::string& seen, const std::string& wanted) {
        if (seen != wanted)
            list_.push_back(what + ": got \"" + seen + "\", want \"" + wanted + "\"");
    }
    // For signatures and tokens: the values stay out of the text.
    void expectSecretEq(const std::string& what, const std::string& seen,
                        const std::string& wanted) {
        if (seen != wanted) list_.push_back(what + " does not match");
    }
    void add(const std::string& problem) { list_.push_back(problem); }
    std::vector<std::string> take() { return std::move(list_); }

  private:
    std::vector<std::string> list_;
};

void checkHeaderOrder(const HttpRequestRecord& request, const std::vector<std::string>& wanted,
                      Problems& problems) {
    std::vector<std::string> seen;
    for (const auto& name : request.headerNames()) {
        const bool isAccess = std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return sameHeaderName(w, name);
        });
        if (isAccess) seen.push_back(name);
    }
    bool same = seen.size() == wanted.size();
    for (size_t i = 0; same && i < seen.size(); ++i) same = sameHeaderName(seen[i], wanted[i]);
    if (!same) {
        std::string text;
        for (const auto& name : seen) text += name + " ";
        std::string want;
        for (const auto& name : wanted) want += name + " ";
        problems.add("access header order: got [" + text + "], want [" + want + "]");
    }
}

void checkCommonHeaders(const HttpRequestRecord& request, const JsonCmdExpectation& expect,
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

std::string loginTypeCode(const std::string& loginType) {
    return loginType == "KC" ? "1" : loginType == "NV" ? "2" : "";
}

void checkV3(const HttpRequestRecord& request, const JsonCmdExpectation& expect,
             Problems& problems) {
    const std::string time = request.header("Ual-Access-Timestamp").value_or("");
    const std::string nonce = request.header("Ual-Access-Nonce").value_or("");
    if (!isDecimal(time)) problems.add("Ual-Access-Timestamp missing or not decimal: " + time);
    if (!isNonce(nonce)) {
        problems.add("Ual-Access-Nonce missing or out of range: " + nonce);
    }
    problems.expectSecretEq("Ual-Access-Signature",
                            request.header("Ual-Access-Signature").value_or(""),
                            backendSignature(request.body, time, expect.token, nonce));
    if (request.method == "GET" && !request.body.empty()) problems.add("GET with a body");
    const std::string loginType = loginTypeCode(expect.loginType);
    problems.expectEq("Ual-Access-Login-Type", request.header("Ual-Access-Login-Type").value_or(""),
                      loginType);
    problems.expectEq("Ual-Access-Openid", request.header("Ual-Access-Openid").value_or(""),
                      loginType.empty() ? "" : expect.openId);
    problems.expectSecretEq("Ual-Access-Access-Token",
                            request.header("Ual-Access-Access-Token").value_or(""),
                            loginType.empty() ? "" : expect.accessToken);
}

// The version-2 parameters, when the body has their layout.
const nlohmann::json* v2Parameters(const nlohmann::json& sent) {
    if (!sent.is_object() || !sent.contains("body") || !sent.contains("head") ||
        !sent["body"].is_object() || !sent["head"].is_object())
        return nullptr;
    return &sent;
}

nlohmann::json expectedV2Login(const JsonCmdExpectation& expect) {
    if (expect.loginType == "KC")
        return {{"authType", 1}, {"kxOpenId", expect.openId}, {"A2", expect.accessToken}};
    if (expect.loginType == "NV")
        return {{"authType", 2},
                {"nuvikOpenId", expect.openId},
                {"nuvikAccessToken", expect.accessToken}};
    return nlohmann::json::object();
}

void checkV2(const HttpRequestRecord& request, const JsonCmdExpectation& expect,
             Problems& problems) {
    problems.expectEq("method", request.method, "POST");
    problems.expectEq("scene query", request.query("scene").value_or("<none>"), expect.scene);
    for (const char* v3Only :
         {"Ual-Access-Timestamp", "Ual-Access-Nonce", "Ual-Access-Signature",
          "Ual-Access-Login-Type", "Ual-Access-Openid", "Ual-Access-Access-Token"}) {
        if (request.header(v3Only)) problems.add(std::string("version 2 sent ") + v3Only);
    }
    const nlohmann::json parsed = nlohmann::json::parse(request.body, nullptr, false);
    const nlohmann::json* sent = v2Parameters(parsed);
    if (!sent) {
        problems.add("version-2 parameters are not {\"body\": {...}, \"head\": {...}}");
        return;
    }
    const nlohmann::json& body = (*sent)["body"];
    const nlohmann::json& head = (*sent)["head"];
    problems.expectEq("body.bid", textAt(body, "bid", "<none>"), "qanmac");
    problems.expectEq("head.cmd", textAt(head, "cmd", "<none>"), expect.api);
    problems.expectEq("head.deviceInfo", valueAt(head, "deviceInfo").dump(), R"({"platform":4})");
    problems.expectEq("head.userInfo", valueAt(head, "userInfo").dump(),
                      nlohmann::json{{"sentu36", expect.sentu36}, {"guid", expect.sentu36}}.dump());
    problems.expectEq("head.hostAppInfo", valueAt(head, "hostAppInfo").dump(),
                      nlohmann::json{{"scene", expect.scene}}.dump());
    const nlohmann::json time = valueAt(head, "milliSecond");
    nlohmann::json auth = valueAt(head, "authInfo");
    if (!auth.is_object()) auth = nlohmann::json::object();
    const nlohmann::json nonce = valueAt(auth, "nonce");
    if (!time.is_number_integer()) problems.add("head.milliSecond is not an integer");
    if (!nonce.is_number_unsigned() || nonce.get<uint64_t>() > kMaxNonce) {
        problems.add("head.authInfo.nonce missing or out of range");
    }
    if (time.is_number_integer() && nonce.is_number_integer()) {
        problems.expectSecretEq(
            "head.authInfo.signature", textAt(auth, "signature", "<none>"),
            backendSignature(body.dump(), std::to_string(time.get<int64_t>()), expect.token,
                             std::to_string(nonce.get<uint64_t>())));
    }
    problems.expectEq("head.authInfo.businessId", textAt(auth, "businessId", "<none>"), "qanmac");
    nlohmann::json seenLogin = nlohmann::json::object();
    for (const char* key : {"authType", "kxOpenId", "A2", "nuvikOpenId", "nuvikAccessToken"}) {
        if (auth.contains(key)) seenLogin[key] = auth[key];
    }
    problems.expectSecretEq("head.authInfo login fields", seenLogin.dump(),
                            expectedV2Login(expect).dump());
}

// The API of a path "/v2/<api>" or "/v3/<api>"; none for any other path.
std::optional<std::pair<std::string, std::string>> versionAndApi(const std::string& path) {
    if (path.size() < 5 || path[0] != '/' || path[1] != 'v' || path[3] != '/') return std::nullopt;
    const std::string version = path.substr(1, 2);
    const std::string api = path.substr(4);
    if (version != "v2" && version != "v3") return std::nullopt;
    if (api.empty() || api.size() > 128) return std::nullopt;
    const bool plain = std::all_of(api.begin(), api.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
    if (!plain) return std::nullopt;
    return std::make_pair(version, api);
}

// The login a version-2 command carries in its authentication fields.
void readV2Login(const nlohmann::json& sent, JsonCommand& command) {
    const nlohmann::json auth = valueAt(sent["head"], "authInfo");
    const nlohmann::json type = valueAt(auth, "authType");
    if (type == 1) {
        command.loginType = "KC";
        command.openId = textAt(auth, "kxOpenId", "");
        command.accessToken = textAt(auth, "A2", "");
    } else if (type == 2) {
        command.loginType = "NV";
        command.openId = textAt(auth, "nuvikOpenId", "");
        command.accessToken = textAt(auth, "nuvikAccessToken", "");
    }
}

}  // namespace

std::string backendSignature(const std::string& bodyJson, const std::string& time,
                             const std::string& token, const std::string& nonce) {
    return hexDigest(EVP_md5(), bodyJson + time + token + nonce);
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

std::vector<std::string> checkJsonCommand(const HttpRequestRecord& request,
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

Admission admitJsonCommand(const HttpRequestRecord& request, const std::string& token) {
    Admission admission;
    const auto route = versionAndApi(request.path());
    if (!route) {
        admission.problems.push_back("path is not /v2/<api> or /v3/<api>");
        return admission;
    }
    if (token.empty()) {
        admission.problems.push_back("no auth token is configured, so no signature can match");
        return admission;
    }
    JsonCommand command;
    command.version = route->first;
    command.api = route->second;
    command.sentu36 = request.header("Ual-Access-Guid").value_or("");
    const nlohmann::json parsed = nlohmann::json::parse(request.body, nullptr, false);
    if (command.version == "v3") {
        const std::string type = request.header("Ual-Access-Login-Type").value_or("");
        command.loginType = type == "1" ? "KC" : type == "2" ? "NV" : "";
        if (!type.empty() && command.loginType.empty())
            admission.problems.push_back("Ual-Access-Login-Type is neither 1 nor 2");
        command.openId = request.header("Ual-Access-Openid").value_or("");
        command.accessToken = request.header("Ual-Access-Access-Token").value_or("");
        if (!request.body.empty()) {
            if (parsed.is_object())
                command.body = parsed;
            else
                admission.problems.push_back("the body is not a JSON object");
        }
    } else {
        command.scene = request.query("scene").value_or("");
        if (v2Parameters(parsed)) {
            command.body = parsed["body"];
            readV2Login(parsed, command);
        }
    }
    JsonCmdExpectation expect;
    expect.version = command.version;
    expect.api = command.api;
    expect.scene = command.scene;
    expect.token = token;
    expect.sentu36 = command.sentu36;
    expect.loginType = command.loginType;
    expect.openId = command.openId;
    expect.accessToken = command.accessToken;
    for (auto& problem : checkJsonCommand(request, expect))
        admission.problems.push_back(std::move(problem));
    if (admission.problems.empty()) admission.command = std::move(command);
    return admission;
}

}  // namespace qan_backend
