#pragma once
// The long link: one WebSocket from this program to the store backend, over which the backend
// pushes task messages to this device; and a one-shot server-sent-events request.
//
//   auto& link = QANLongLink::sharedInstance();
//   link.setEnvInfoProvider([] { return nlohmann::json{{"app", "Servalo"}}; });
//   auto receiver = std::make_shared<QANLongLink::WSReceiver>(
//       [](const TaskMessageReponseItem& item) { handle(item); });   // on the main queue
//   link.addWSReceiver(receiver);           // starts the link 500 ms later, once
//   ...
//   link.removeWSReceiver(receiver);
//
//   link.startSSEWithPath("/qanmac/feedback/stream", std::nullopt, std::nullopt,
//                         nlohmann::json{{"q", "hi"}},
//                         [](const std::string& data) { ... },        // on the SSE thread
//                         [](bool ok, const QANError& error) { ... });  // exactly once
//
// Every pushed item also goes out as the distributed notification QANLongLinkPushNotification
// (user information: the item's JSON object) and is acknowledged to the backend. Every step is
// posted in-process as QANLongLinkTapNotification (object: the link; user information
// "direction", "event", optional "payload" and "error").
//
// Socket events, timers and the delayed start run on the link's queue (the main queue), which
// the program must run; receivers, setHeartInterval and sendWSMsg belong on it too. The
// destructor stops the socket, the timers and any server-sent-events request (which then ends
// with an error) and joins their threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANLongLink/LongLinkMessages.h"
#include "QANLongLink/QANLongLinkEnvironment.h"
#include "qan/error/qan_error.h"

inline constexpr const char* QANLongLinkPushNotification = "com.velmora.qanmac.longlink.push";
inline constexpr const char* QANLongLinkTapNotification = "com.velmora.qanmac.longlink.tap";

class QANLongLink {
  public:
    static constexpr const char* kErrorDomain = "QANLongLink";
    static constexpr int64_t kErrorBadPath = -1;
    static constexpr int64_t kErrorRequestFailed = -2;
    static constexpr int64_t kErrorBadHeader = -3;
    static constexpr const char* kSubscribePath = "/qanmac/subscribe";
    static constexpr double kDefaultHeartInterval = 300.0;

    using WSReceiver = std::function<void(const TaskMessageReponseItem&)>;
    using EnvInfoProvider = std::function<nlohmann::json()>;
    using SSEDataReceiver = std::function<void(const std::string& data)>;
    // `error` is default-made (no error) exactly when `success` is true.
    using SSEEndReceiver = std::function<void(bool success, const QANError& error)>;

    // Created on first use with QANLongLinkEnvironment::system(); lives for the process.
    static QANLongLink& sharedInstance();

    explicit QANLongLink(QANLongLinkEnvironment environment);
    ~QANLongLink();
    QANLongLink(const QANLongLink&) = delete;
    QANLongLink& operator=(const QANLongLink&) = delete;

    QANLongLinkSettings settings() const;
    // Takes effect at the next build of the socket and the next SSE request.
    void setSettings(const QANLongLinkSettings& settings);

    // Starts the link once; later calls only log.
    void startWSWithDelay(int32_t delayMs);
    // Receivers are told apart by the pointer; a null one is ignored.
    void addWSReceiver(const std::shared_ptr<const WSReceiver>& receiver);
    void removeWSReceiver(const std::shared_ptr<const WSReceiver>& receiver);
    void setEnvInfoProvider(EnvInfoProvider provider);
    void setHeartInterval(double seconds);
    double heartInterval() const;
    bool started() const;
    // Announces the text on the tap ("out" / "msg_send"); sends nothing.
    void sendWSMsg(const std::string& text);
    void sendWSMsg(const nlohmann::json& object);

    // `path` is a path on the long-link host; an absolute URL is refused, so the signed
    // headers never go to another host.
    void startSSEWithPath(const std::string& path, const std::optional<nlohmann::json>& queryDic,
                          const std::optional<nlohmann::json>& headers,
                          const std::optional<nlohmann::json>& postBody,
                          SSEDataReceiver dataReceiver, SSEEndReceiver endReceiver);

    // The socket URL for the current JSON-command environment.
    std::string socketURL() const;

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};
