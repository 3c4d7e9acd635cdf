#pragma once
// A process's place on the per-user IPC: connect under a role, send events and requests,
// answer requests and receive events through handlers registered by action.
//
//   QANSocketEngine& ipc = getSharedQANSocketEngineInstance();
//   ipc.registerRequestHandler("ping", [](const QANSocketMsgData& req,
//                                         QANSocketEngine::Responder respond) {
//       QANSocketMsgData answer;
//       answer.info = std::map<std::string, std::string>{{"pong", "1"}};
//       respond(answer);                       // may be called later, from any thread
//   });
//   if (!ipc.connect("appstore", getpid())) return;   // blocks: up to 4 rounds of about 5 s
//   QANSocketMsgData req;
//   req.action = "getAndroidDiskInfo";
//   req.to = "engine";
//   ipc.sendRequest(req, [](const QANSocketMsgData& resp, int64_t code) { ... }, 30000);
//
// Every handler and callback runs on one serial queue, "com.velmora.qanmac.ipc.processing",
// one at a time in arrival order. A request completes only with a response carrying its id,
// or locally with 1002 when the service is restarted: the engine keeps no timer, the service
// enforces timeout_ms.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "QANSocketClient/IPCError.h"
#include "QANSocketClient/QANServiceStarter.h"
#include "QANSocketClient/QANSocketClient.h"
#include "QANSocketClient/QANSocketMsgData.h"
#include "qan/dispatch/serial_queue.h"

class QANSocketEngine {
  public:
    using MessageHandler = std::function<void(const QANSocketMsgData& message)>;
    using Responder = std::function<void(const QANSocketMsgData& response)>;
    using RequestHandler = std::function<void(const QANSocketMsgData& request, Responder)>;
    using ResponseCallback = std::function<void(const QANSocketMsgData& response, int64_t code)>;

    struct PendingRequest {
        ResponseCallback callback;
    };

    static constexpr const char* kProcessingQueueLabel = "com.velmora.qanmac.ipc.processing";
    static constexpr int kConnectRoundSeconds = 5;

    // The process-wide engine is getSharedQANSocketEngineInstance(); other instances (tests,
    // tools) talk to the service at `socketPath`. A responder must not outlive its engine.
    explicit QANSocketEngine(std::string socketPath,
                             QANServiceStarter starter = defaultQANServiceStarter());
    ~QANSocketEngine();
    QANSocketEngine(const QANSocketEngine&) = delete;
    QANSocketEngine& operator=(const QANSocketEngine&) = delete;

    // When true, registration tells the service that this process is ready.
    std::atomic<bool> engineReady{false};

    bool connect(const std::string& clientName, int pid);
    // Final for the transport; pending requests are kept.
    void disconnect();

    bool sendMessage(const QANSocketMsgData& message);
    bool sendRequest(const QANSocketMsgData& request, ResponseCallback callback, int timeoutMs);

    void registerMessageHandler(const std::map<std::string, MessageHandler>& handlers);
    void registerRequestHandler(const std::string& action, RequestHandler handler);
    void registerRequestHandler(const std::map<std::string, RequestHandler>& handlers);
    void setMonitorCallback(QANSocketClient::MonitorCallback callback);

    bool ensureServiceRunning();
    // Installs (or refreshes) the launch agent from a property-list template and starts it.
    void startServer(const std::string& plistPath, const std::string& serverPath);

    bool registerToServer();
    // Calls `attempt` with a fresh error until it succeeds or `limitSeconds` whole seconds have
    // passed; the delay starts at 100 ms and doubles up to 1600 ms.
    bool waitForConnection(const std::function<bool(IPCError& error)>& attempt, int limitSeconds);
    std::string generateRequestId();
    void handleMessage(const QANSocketMsgData& message);
    void handleRequest(const QANSocketMsgData& request);
    void handleResponse(const QANSocketMsgData& response);
    void cleanupPendingRequestsWhenServiceRestart();

    // Rounds after the first one of connect(); each restarts the service first.
    int maxConnectRetries() const { return maxConnectRetries_.load(); }
    void setMaxConnectRetries(int retries) { maxConnectRetries_.store(retries); }
    std::string serverPath() const;
    void setServerPath(const std::string& path);
    bool useTaskFallback() const { return useTaskFallback_.load(); }
    void setUseTaskFallback(bool value) { useTaskFallback_.store(value); }
    std::string clientName() const;
    bool isConnected() const { return client_.isConnected(); }

  private:
    void dispatch(const std::string& payload);
    // Fills type, from and pid of an outgoing record; empty when it cannot be written.
    std::optional<std::string> outgoingText(QANSocketMsgData& message,
                                            const std::string& type) const;
    bool handOver(const std::string& text, const char* logFormat);
    bool send(QANSocketMsgData message, const std::string& type, const char* logFormat);
    void sendErrorResponse(const QANSocketMsgData& request, int64_t code, const std::string& error,
                           const char* logFormat, const char* failFormat);
    Responder makeResponder(const QANSocketMsgData& request);
    bool startWithTask(const std::string& path);

    const QANServiceStarter starter_;
    std::atomic<int> maxConnectRetries_{3};
    std::atomic<bool> useTaskFallback_{false};

    mutable std::mutex identityMutex_;  // clientName_, pid_, serverPath_
    std::string serverPath_;
    std::string clientName_;
    int pid_ = -1;

    mutable std::shared_mutex messageHandlersMutex_;
    std::unordered_map<std::string, MessageHandler> messageHandlers_;
    mutable std::shared_mutex requestHandlersMutex_;
    std::unordered_map<std::string, RequestHandler> requestHandlers_;
    mutable std::shared_mutex pendingMutex_;
    std::unordered_map<std::string, PendingRequest> pendingRequests_;

    qan::dispatch::SerialQueue processingQueue_;
    QANSocketClient client_;  // last: its threads call into everything above
};

// The engine of this process, created on first use and never destroyed; its socket is
// "qanMac.<uid>.socket" under the temporary folder.
QANSocketEngine& getSharedQANSocketEngineInstance();
