#pragma once
// A WebSocket client (ws:// and wss://) whose network work runs on a thread of its own and
// whose events arrive on a queue of the caller's choice (the main queue by default).
//
//   WebSocketClient client;                        // starts its network thread
//   auto ws = client.connectionForURL("wss://host/path");
//   ws->setDelegate(listener);                     // held weakly
//   ws->open();
//   QANError error;
//   if (!ws->sendString(R"({"type":1})", &error)) log(describe(error));
//   ws->setDelegate(nullptr);                      // no more events from this connection
//   ws->close();
//
// Pings from the server are answered by the client itself. With an idle time-out, a
// connection that has received nothing for half of it sends a ping, and one that has received
// nothing for all of it fails: a peer that has gone silent is found dead.
//
// Invariant: a connection must not outlive the client that made it. Destroying (or stop()ing)
// the client ends every connection's network work and joins the thread; events already queued
// for delivery are then dropped unless their connection is still held.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/queue.h"
#include "qan/error/qan_error.h"

enum class WebSocketState { Connecting, Open, Closing, Closed };

class WebSocketConnection;

// Every call runs on the client's event queue.
class WebSocketListener {
  public:
    virtual ~WebSocketListener() = default;
    virtual void webSocketDidOpen(WebSocketConnection& webSocket) = 0;
    virtual void didReceiveMessageWithString(WebSocketConnection& webSocket,
                                             const std::string& text) = 0;
    virtual void didReceiveMessageWithData(WebSocketConnection& webSocket,
                                           const std::string& bytes) = 0;
    virtual void didFailWithError(WebSocketConnection& webSocket, const QANError& error) = 0;
    virtual void didCloseWithCode(WebSocketConnection& webSocket, int64_t code,
                                  const std::string& reason, bool wasClean) = 0;
    virtual void didReceivePingWithData(WebSocketConnection& webSocket,
                                        const std::string& payload) = 0;
    virtual void didReceivePong(WebSocketConnection& webSocket, const std::string& payload) = 0;
};

struct WebSocketOptions {
    // Bounds resolving, connecting and both handshakes together.
    std::chrono::milliseconds handshakeTimeout{std::chrono::seconds(30)};
    // Zero: no idle detection.
    std::chrono::milliseconds idleTimeout{0};
};

class WebSocketConnection {
  public:
    static constexpr const char* kErrorDomain = "WebSocketClient";
    static constexpr int64_t kErrorNotOpen = -1;
    static constexpr int64_t kErrorPingTooLong = -2;
    static constexpr int64_t kErrorBadURL = -3;
    static constexpr int64_t kErrorNetwork = -4;
    // A control frame carries at most this many payload bytes.
    static constexpr size_t kMaxPingPayload = 125;

    virtual ~WebSocketConnection() = default;

    virtual const std::string& url() const = 0;
    virtual void setDelegate(std::weak_ptr<WebSocketListener> delegate) = 0;
    // Once; later calls do nothing.
    virtual void open() = 0;
    // A normal close (1000); before the handshake has finished it drops the connection.
    virtual void close() = 0;
    // Queues a text frame; false with the reason when the connection is not open.
    virtual bool sendString(const std::string& text, QANError* error) = 0;
    // False when not open or when the payload exceeds kMaxPingPayload bytes.
    virtual bool sendPing(const std::string& payload, QANError* error) = 0;
    virtual WebSocketState readyState() const = 0;
};

class WebSocketClient {
  public:
    explicit WebSocketClient(qan::dispatch::Queue& eventQueue = qan::dispatch::mainQueue());
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Never null; a URL that is not ws:// or wss:// with a host fails when opened.
    std::shared_ptr<WebSocketConnection> connectionForURL(const std::string& url,
                                                          WebSocketOptions options = {});

    // Ends all network work and joins the thread; later connections fail when opened.
    void stop();

    struct Runtime;

  private:
    std::shared_ptr<Runtime> runtime_;
};
