#pragma once
// What the backend's access layer checks of a JSON command, for tests of the client: the
// checks themselves live with the backend's access layer, which the backend stand-in uses too.
//
//   corvex::testing::JsonCmdExpectation expect;
//   expect.version = "v3";
//   expect.api = "qanmac_get_sentu_by_token";
//   expect.token = "secret";
//   expect.sentu36 = "...";
//   EXPECT_THAT(corvex::testing::checkJsonCommand(backend.requests().front(), expect),
//               ::testing::IsEmpty());

#include "CorvexTesting/FakeBackend.h"
#include "qan_backend/command_access.h"

namespace corvex::testing {

using qan_backend::backendSignature;
using qan_backend::checkJsonCommand;
using qan_backend::expectedAccessHeaderOrder;
using qan_backend::JsonCmdExpectation;

}  // namespace corvex::testing
