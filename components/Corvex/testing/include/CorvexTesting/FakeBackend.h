#pragma once
// A loopback stand-in for the store backend's HTTP side, started in-process by a test or a
// benchmark: it listens on 127.0.0.1 with an ephemeral port, records every request (method,
// target, header fields in the order they came, body) and answers from a script per path.
//
//   corvex::testing::FakeBackend backend;                 // listening once constructed
//   backend.setReply("/v3/qanmac_get_sentu_by_token",
//                    {.body = R"({"code":0,"sentu36":"..."})"});
//   settings.scheme = "http";
//   settings.releaseHost = backend.hostPort();            // "127.0.0.1:<port>"
//   ... send ...
//   ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(10)));
//   auto seen = backend.requests().front();
//
// A path without a script answers 200 with "{}" and "Content-Type: application/json". The
// server keeps connections alive. The destructor stops it and joins its threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qan_backend/http_request_record.h"

namespace corvex::testing {

// Requests are recorded in the form the backend's access checks read.
using FakeHeaderFields = qan_backend::HeaderFields;
using FakeHttpRequest = qan_backend::HttpRequestRecord;

struct FakeHttpReply {
    int status = 200;
    FakeHeaderFields headers = {{"Content-Type", "application/json"}};
    std::string body = "{}";
    // Close the connection without answering (a transport failure on the client's side).
    bool dropConnection = false;
    // Hold the answer back this long (for time-out tests).
    std::chrono::milliseconds delay{0};
};

using FakeHttpScript = std::function<FakeHttpReply(const FakeHttpRequest&)>;

class FakeBackend {
  public:
    // `threads` serve the connections; more than one lets a benchmark load it harder.
    explicit FakeBackend(int threads = 1);
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    uint16_t port() const;
    std::string hostPort() const;  // "127.0.0.1:<port>"
    std::string baseUrl() const;   // "http://127.0.0.1:<port>"

    void setReply(const std::string& path, FakeHttpReply reply);
    void setScript(const std::string& path, FakeHttpScript script);
    // Requests are recorded unless turned off (benchmarks).
    void setRecording(bool on);

    std::vector<FakeHttpRequest> requests() const;
    size_t requestCount() const;
    // Waits until at least `count` requests were recorded; false on time-out.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    void clearRequests();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvex::testing
