#pragma once
// A client over fake services, a loopback backend, the client's log lines and the statistics
// events it reported.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorvexTesting/FakeBackend.h"
#include "QANMacHttp/QANMacHttp.h"
#include "qan/testsupport/test_root.h"

namespace qanmac_http_test {

inline constexpr const char* kToken = "test-auth-token";
inline constexpr const char* kSentu36 = "0f8fad5b-d9cb-469f-a165-70867728950e";

struct Outcome {
    bool done = false;
    std::shared_ptr<QANMacJsonCmdResponse> response;
    std::optional<QANError> error;
};

struct PlainOutcome {
    bool done = false;
    std::shared_ptr<QANMacHttpResponse> response;
    std::optional<QANError> error;
};

class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A client whose release host is the loopback backend.
    QANMacHttp& client();
    // Destroys the client (ending what is in flight); the next client() makes a new one.
    void resetClient();
    // Sends and waits (on the main loop) until a listener operation ran.
    Outcome send(const std::shared_ptr<QANMacJsonCmdRequest>& request);
    // The same for a plain request.
    PlainOutcome sendPlain(const std::shared_ptr<QANMacHttpRequest>& request);
    // Runs the main loop until `done` or a generous deadline; false on the deadline.
    bool drainUntil(const std::function<bool()>& done);

    std::vector<std::string> logLines() const;
    std::vector<std::string> logLinesWith(const std::string& text) const;
    std::vector<nlohmann::json> reportedEvents() const;

    // What the fake services answer; set before client().
    std::map<std::string, int64_t> config;
    int64_t envType = 0;
    std::string sentu36 = kSentu36;
    QANLoginInfo login;
    std::function<uint64_t(uint64_t)> randomBelow;

    qan::testsupport::TestRoot root;
    corvex::testing::FakeBackend backend;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<nlohmann::json> events_;
    std::unique_ptr<QANMacHttp> client_;
};

}  // namespace qanmac_http_test
