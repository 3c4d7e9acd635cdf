#pragma once
// What the stand-in's tests share: a private root, qan-backend running in it, and the
// product's JSON-command client pointed at it the way backend.json says.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttp.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/testsupport/test_root.h"
#include "qan_backend/testing/backend_process.h"

namespace qan_backend::testing {

inline constexpr const char* kSentu36 = "0f8fad5b-d9cb-469f-a165-70867728950e";

// What one command got back.
struct Outcome {
    bool done = false;
    std::shared_ptr<QANMacJsonCmdResponse> response;
    std::optional<QANError> error;

    const nlohmann::json& object() const;  // the answer's object; null without an answer
};

// Runs the main loop until `done` holds; false when the deadline passed first.
bool drainUntil(const std::function<bool()>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(30));

class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The product's client with the host and token of backend.json; made on first use.
    QANMacHttp& client();
    Outcome send(const std::shared_ptr<QANMacJsonCmdRequest>& request);
    Outcome sendV3(const std::string& api, const nlohmann::json& body);
    Outcome sendV2(const std::string& scene, const nlohmann::json& body);
    // The product's public key-value store, as the bundle's facades keep their records in it,
    // in this test's root; closed at the end of the test.
    QANMacTessel& publicStore();

    // What the client signs with; set before client().
    QANLoginInfo login;
    // When set, asked at each command instead of `login`.
    std::function<QANLoginInfo()> currentLogin;
    std::string tokenOverride;  // non-empty: sign with this token instead

    qan::testsupport::TestRoot root_;
    std::unique_ptr<BackendProcess> backend_;

  private:
    std::unique_ptr<QANMacHttp> client_;
    std::unique_ptr<QANMacTessel> store_;
};

}  // namespace qan_backend::testing
