#pragma once
// qan-backend as a real process for integration tests: started on an ephemeral port with the
// build's sample catalogue, pointed at the settings file it reads (or writes, when missing),
// stopped by its pid when the object goes, also when a test fails.
//
//   qan::testsupport::TestRoot root;                    // HOME and XDG folders inside it
//   qan_backend::testing::BackendProcess backend;       // writes qan::paths::backendSettings()
//   ASSERT_TRUE(backend.started()) << backend.error();
//   settings.releaseHost = backend.hostPort();          // "127.0.0.1:<port>"
//   settings.networkAuthToken = backend.authToken();
//   backend.script({{"api", "qanmac_device_hard_check"}, {"funcRet", 7}});
//   auto seen = backend.requests();                     // JSON commands, plain requests, frames
//
// Every wait has a deadline; on failure error() and output() say what happened.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qan_backend/http_request_record.h"

namespace qan_engine::testing {
class ChildProcess;
}

namespace qan_backend::testing {

struct HttpResult {
    int status = 0;  // 0: no answer (see error)
    HeaderFields headers;
    std::string body;
    std::string error;

    std::optional<std::string> header(const std::string& name) const;
    nlohmann::json json() const;  // the body parsed; discarded when it is not JSON
};

class BackendProcess {
  public:
    struct Options {
        // The settings file; empty: qan::paths::backendSettings() of the test's root.
        std::filesystem::path settingsFile;
        // The data folder; empty: the build's sample catalogue beside the program.
        std::filesystem::path dataFolder;
        std::vector<std::string> extraArguments;
        std::chrono::milliseconds startDeadline{std::chrono::seconds(30)};
    };

    BackendProcess();
    explicit BackendProcess(Options options);
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    bool started() const { return port_ != 0; }
    const std::string& error() const { return error_; }
    // What the process wrote (the port line and its log).
    std::string output() const;
    uint16_t port() const { return port_; }
    std::string hostPort() const;  // "127.0.0.1:<port>"
    std::string baseUrl() const;   // "http://127.0.0.1:<port>"
    const std::filesystem::path& settingsFile() const { return settingsFile_; }
    // The token of the settings file, as the process read it at start.
    const std::string& authToken() const { return authToken_; }
    // Adds `keys` under "apps"/`program` of the settings file (for a program that sets the SDK
    // bundle up from it); false, with error(), when the file cannot be rewritten.
    bool addAppKeys(const std::string& program, const nlohmann::json& keys);
    void stop();
    // The waitpid() status once the process has ended on its own; none while it runs.
    std::optional<int> exitStatus();

    // One HTTP request to the process; the scripting token is added when `scripting` holds.
    HttpResult request(const std::string& method, const std::string& target,
                       const std::string& body = {}, HeaderFields headers = {},
                       bool scripting = false) const;
    // Bytes written as they are, then the end of the sending side; what came back until the
    // process closed the connection.
    std::string exchangeRaw(const std::string& bytes) const;

    // Scripting (see backend/README.md); each is false or empty when the process refused.
    bool script(const nlohmann::json& scripts) const;
    bool clearScripts() const;
    std::vector<nlohmann::json> requests() const;
    // The JSON commands seen for `api`, oldest first.
    std::vector<nlohmann::json> commands(const std::string& api) const;
    bool clearRequests() const;
    nlohmann::json longLinkConnections() const;
    // How many connections the message went to; -1 when refused.
    int pushLongLink(const nlohmann::json& message, const std::string& guid = {}) const;
    // The URL the file is served at afterwards; empty when refused.
    std::string putFile(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path outputFile_;
    std::filesystem::path settingsFile_;
    std::unique_ptr<qan_engine::testing::ChildProcess> child_;
    uint16_t port_ = 0;
    std::string authToken_;
    std::string error_;
};

// Waits, polling every few milliseconds, until `done` holds; false when `deadline` passed first.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

}  // namespace qan_backend::testing
