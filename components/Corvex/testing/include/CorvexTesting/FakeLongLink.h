#pragma once
// A loopback stand-in for the long-link backend, started by a test: a WebSocket endpoint that
// records what clients send and pushes what the test asks for, and HTTP endpoints that answer
// with scripted server-sent-event streams.
//
//   FakeLongLink fake;                                   // 127.0.0.1, an ephemeral port
//   settings.secure = false;
//   settings.releaseHost = fake.host();                  // "127.0.0.1:<port>"
//   ...
//   fake.push(R"({"Ret":0,"Items":[{"TaskId":"t1"}]})");  // to the newest open connection
//   auto seen = fake.snapshot();                          // frames, connections, requests
//
//   fake.setSseScript("/stream", {.chunks = {"data: a\n", "data", ": b\n"}});
//
// Every WebSocket connection and every HTTP request is served on the fake's own network
// thread; the destructor closes them all and joins it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakeLongLink {
  public:
    struct TextFrame {
        int connection = 0;  // 1 for the first WebSocket connection accepted, and so on
        std::string text;
    };
    struct HttpRequestRecord {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;  // in the order received
        std::string body;
    };
    struct Snapshot {
        int connections = 0;      // WebSocket handshakes accepted
        int openConnections = 0;  // of those, still open and not silent
        std::vector<std::string> upgradeTargets;
        std::vector<TextFrame> textFrames;
        std::vector<std::string> pongs;  // payloads of the pongs clients answered with
        std::vector<HttpRequestRecord> httpRequests;
        std::vector<std::string> texts() const;
    };
    struct SseScript {
        int status = 200;
        std::string contentType = "text/event-stream";
        std::vector<std::string> chunks;  // each written as one chunk of a chunked body
        // The connection is dropped after the chunks, without the body's last chunk.
        bool abruptEnd = false;
        // Time between chunks, so that they reach the client one by one.
        std::chrono::milliseconds chunkGap{20};
    };

    FakeLongLink();
    ~FakeLongLink();
    FakeLongLink(const FakeLongLink&) = delete;
    FakeLongLink& operator=(const FakeLongLink&) = delete;

    uint16_t port() const;
    std::string host() const;  // "127.0.0.1:<port>"

    Snapshot snapshot() const;
    // Waits (without running anything else) until `done` holds or the time is up.
    bool waitFor(const std::function<bool(const Snapshot&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // These act on the connections whose handshake the fake has finished (counted in
    // Snapshot::connections). False when no connection is open.
    bool push(const std::string& text);
    // Pings every open connection.
    void pingAll(const std::string& payload);
    // A clean close of every open connection.
    void closeAll(uint16_t code = 1000, const std::string& reason = "bye");
    // Drops every connection without a close frame.
    void dropAll();
    // Open connections stop reading: nothing sent to them is answered, not even pings, while
    // they stay connected. Later connections are served as usual.
    void goSilent();

    // Answers requests whose path (without query) is `path`; other paths get 404.
    void setSseScript(const std::string& path, SseScript script);

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};
