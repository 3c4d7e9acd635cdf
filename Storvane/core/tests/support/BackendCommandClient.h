#pragma once
// A JSON-command client of a test's own, pointed at the backend that backend.json names (as
// qan-backend writes it for the test's root): no remote configuration, device identifier,
// login or statistics. Its listeners run on the main queue.
//
//   qan_backend::testing::BackendProcess backend;
//   std::unique_ptr<QANMacHttp> client = storvane::testing::backendCommandClient();
//   ASSERT_TRUE(client) << "backend.json names no host";

#include <memory>

class QANMacHttp;

namespace storvane::testing {

// None when backend.json is missing or names no host.
std::unique_ptr<QANMacHttp> backendCommandClient();

}  // namespace storvane::testing
