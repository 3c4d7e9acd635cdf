#pragma once
// The state behind QANLongLink. Timers and socket events hold it weakly, so that work still
// scheduled when the link goes away finds nothing and does nothing.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QANLongLink/LongLinkMessages.h"
#include "QANLongLink/QANLongLink.h"
#include "QANLongLink/WebSocketClient.h"
#include "SseSession.h"
#include "qan/dispatch/timer.h"

class InnerWebSocketListener;

struct QANLongLink::Core : std::enable_shared_from_this<QANLongLink::Core> {
    Core(QANLongLink& owner, QANLongLinkEnvironment environment);
    ~Core();

    qan::dispatch::Queue& queue() const;
    QANLongLinkSettings currentSettings() const;
    std::string host() const;
    std::string socketURL() const;

    // In-process tap: empty `payload` and `error` are left out.
    void tap(const std::string& direction, const std::string& event,
             const std::string& payload = {}, const std::string& error = {});

    // Socket (on the link's queue).
    void start(int32_t delayMs);
    void buildSocket();
    void startKeepAliveTimer();
    void stopKeepAliveTimer();
    void keepAliveTick();
    void changeHeartInterval(double seconds);

    // Outgoing messages.
    ClientReportMessage makeMessage(int64_t type);
    void sendConnect();
    void sendHeart();
    void sendCallBack(const TaskMessageReponseItem& item);
    void sendText(const ClientReportMessage& message, const char* event, const char* logFormat);

    // Pushed messages.
    void handleText(const std::string& text);
    void publishPushMsg(const TaskMessageReponseItem& item);

    // Server-sent events.
    void startSSE(const std::string& path, const std::optional<nlohmann::json>& queryDic,
                  const std::optional<nlohmann::json>& headers,
                  const std::optional<nlohmann::json>& postBody, SSEDataReceiver dataReceiver,
                  SSEEndReceiver endReceiver);

    QANLongLink& owner;
    const QANLongLinkEnvironment env;

    mutable std::mutex mutex;  // guards the fields up to `receivers`
    QANLongLinkSettings settings;
    EnvInfoProvider envInfoProvider;
    std::vector<std::shared_ptr<const WSReceiver>> receivers;

    std::atomic<bool> started{false};
    std::atomic<bool> noHostReported{false};  // said once until a host is set
    std::atomic<double> heartInterval{kDefaultHeartInterval};

    // Used on the link's queue only.
    std::shared_ptr<InnerWebSocketListener> delegate;
    std::shared_ptr<WebSocketConnection> webSocket;
    std::unique_ptr<qan::dispatch::Timer> keepAliveTimer;

    // The destructor ends the socket before the client whose thread serves it.
    std::unique_ptr<WebSocketClient> client;
    std::unique_ptr<SseSession> sse;
};
