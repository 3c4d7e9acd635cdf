#pragma once
// For test programs that run many fixtures in one process: puts the shared client's settings
// (hosts, scheme, token) back to the defaults it starts with, and returns once every line it
// logged so far is written, so a fixture may drop the logger afterwards.
//
//   void TearDown() override { qanmac_http::testing::resetSharedHttp(); }

namespace qanmac_http::testing {

void resetSharedHttp();

}  // namespace qanmac_http::testing
