#pragma once
// What the backend's access layer checks of a JSON command: the URL, the order of the access
// headers, the MD5 signature and the version-2 or version-3 parameter layout. The backend
// stand-in admits commands with it; tests of the product's client check what it sent.
//
//   // A test that knows what the client should have sent:
//   qan_backend::JsonCmdExpectation expect;
//   expect.version = "v3";
//   expect.api = "qanmac_get_sentu_by_token";
//   expect.token = "secret";
//   expect.sentu36 = "...";
//   EXPECT_THAT(qan_backend::checkJsonCommand(request, expect), ::testing::IsEmpty());
//
//   // A server that knows only the shared token:
//   qan_backend::Admission admission = qan_backend::admitJsonCommand(request, token);
//   if (!admission.command) refuse(admission.problems.front());
//
// Problems never quote a signature or a token: only that it does not match.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qan_backend/http_request_record.h"

namespace qan_backend {

struct JsonCmdExpectation {
    std::string version;  // "v2" or "v3"
    std::string api;
    std::string scene;      // version 2
    std::string token;      // the network auth token both sides share
    std::string sentu36;    // empty: "Ual-Access-Guid" must be absent
    std::string loginType;  // "", "KC" or "NV"
    std::string openId;
    std::string accessToken;
    std::optional<std::string> requestId;  // checked when given
};

// The access headers a command sends, in their order, when the caller and the common headers
// set none of them (names only; fields the transport adds, such as "Host", "Accept" and
// "Content-Length", are not among them).
std::vector<std::string> expectedAccessHeaderOrder(const JsonCmdExpectation& expect);

// The problems of the command; empty when it is well formed.
std::vector<std::string> checkJsonCommand(const HttpRequestRecord& request,
                                          const JsonCmdExpectation& expect);

// md5 of bodyJson + time + token + nonce as 32 lower-case hexadecimal digits.
std::string backendSignature(const std::string& bodyJson, const std::string& time,
                             const std::string& token, const std::string& nonce);

// What the access layer takes from a command it admits.
struct JsonCommand {
    std::string version;  // "v2" or "v3"
    std::string api;
    std::string scene;  // version 2
    std::string sentu36;
    std::string loginType;  // "", "KC" or "NV"
    std::string openId;
    std::string accessToken;
    nlohmann::json body = nlohmann::json::object();  // the caller's body object
};

struct Admission {
    std::optional<JsonCommand> command;  // set exactly when there are no problems
    std::vector<std::string> problems;
};

// Checks a command knowing only the shared token: the version, API, scene, device identifier
// and login come from the command itself and must agree wherever it repeats them. An empty
// token admits nothing.
Admission admitJsonCommand(const HttpRequestRecord& request, const std::string& token);

}  // namespace qan_backend
