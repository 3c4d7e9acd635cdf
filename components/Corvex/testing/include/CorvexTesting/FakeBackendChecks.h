#pragma once
// What the backend's access layer checks of a JSON command, as a list of problems (empty when
// the command is well formed): the URL, the order of the access headers, the MD5 signature and
// the version-2 or version-3 parameter layout.
//
//   corvex::testing::JsonCmdExpectation expect;
//   expect.version = "v3";
//   expect.api = "qanmac_get_sentu_by_token";
//   expect.token = "secret";
//   expect.sentu36 = "...";
//   EXPECT_THAT(corvex::testing::checkJsonCommand(backend.requests().front(), expect),
//               ::testing::IsEmpty());

#include <optional>
#include <string>
#include <vector>

#include "CorvexTesting/FakeBackend.h"

namespace corvex::testing {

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

std::vector<std::string> checkJsonCommand(const FakeHttpRequest& request,
                                          const JsonCmdExpectation& expect);

// md5 of bodyJson + time + token + nonce as 32 lower-case hexadecimal digits.
std::string backendSignature(const std::string& bodyJson, const std::string& time,
                             const std::string& token, const std::string& nonce);

}  // namespace corvex::testing
