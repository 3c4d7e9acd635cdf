// Building the socket, keeping it alive and what the link says on it.

#include <chrono>

#include "InnerWebSocketListener.h"
#include "LongLinkCore.h"
#include "LongLinkLog.h"

namespace {

std::chrono::milliseconds periodOf(double seconds) {
    if (!(seconds > 0)) seconds = QANLongLink::kDefaultHeartInterval;
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0));
}

}  // namespace

void QANLongLink::Core::buildSocket() {
    if (webSocket) {
        // Detached first, so that the old socket's closing reports nothing.
        webSocket->setDelegate({});
        webSocket->close();
        webSocket.reset();
        LONGLINK_INFO("关闭旧webSocket");
    }
    if (host().empty()) {
        if (!noHostReported.exchange(true)) LONGLINK_INFO("长链接未设置 host，不建立连接");
        // The keep-alive timer connects once a host is set.
        if (!keepAliveTimer) startKeepAliveTimer();
        return;
    }
    noHostReported = false;
    const std::string url = socketURL();
    LONGLINK_INFO("创建新的webSocektaaa url:%@", url.c_str());
    tap("lifecycle", "init_ws", url);

    WebSocketOptions options;
    options.idleTimeout =
        env.idleTimeout.count() > 0 ? env.idleTimeout : 2 * periodOf(heartInterval.load());
    webSocket = client->connectionForURL(url, options);
    webSocket->setDelegate(delegate);
    webSocket->open();
    startKeepAliveTimer();
}

void QANLongLink::Core::stopKeepAliveTimer() {
    if (!keepAliveTimer) return;
    keepAliveTimer->cancel();
    keepAliveTimer.reset();
    LONGLINK_INFO("停止保活定时器");
}

void QANLongLink::Core::startKeepAliveTimer() {
    stopKeepAliveTimer();
    double seconds = heartInterval.load();
    if (!(seconds > 0)) seconds = kDefaultHeartInterval;
    keepAliveTimer =
        qan::dispatch::Timer::repeating(periodOf(seconds), queue(), [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->keepAliveTick();
        });
    keepAliveTimer->start();
    LONGLINK_INFO("启动保活定时器 interval:%.0fs", seconds);
}

void QANLongLink::Core::keepAliveTick() {
    if (webSocket && webSocket->readyState() == WebSocketState::Open) {
        sendHeart();
        LONGLINK_INFO("发送WebSocket ping消息");
        return;
    }
    // Without a host there is nothing to reconnect to; that was said once already.
    if (host().empty()) return;
    LONGLINK_INFO("WebSocket连接已断开，尝试重新连接");
    buildSocket();
}

ClientReportMessage QANLongLink::Core::makeMessage(int64_t type) {
    ClientReportMessage message;
    message.type = type;
    if (env.sentu36) message.guid = env.sentu36();
    if (env.openId) {
        std::string openId = env.openId();
        if (!openId.empty()) message.openId = std::move(openId);
    }
    EnvInfoProvider provider;
    {
        std::lock_guard lock(mutex);
        provider = envInfoProvider;
    }
    if (provider) {
        nlohmann::json info;
        try {
            info = provider();
        } catch (const std::exception& e) {
            LONGLINK_ERROR("envInfoProvider failed: %@", e.what());
        } catch (...) {
            LONGLINK_ERROR("envInfoProvider failed");
        }
        if (info.is_object() && !info.empty()) {
            Attr attr;
            attr.envInfo = std::move(info);
            message.attr = std::move(attr);
        }
    }
    return message;
}

void QANLongLink::Core::sendText(const ClientReportMessage& message, const char* event,
                                 const char* logFormat) {
    const std::string text = message.toJsonText();
    QANError error;
    if (!webSocket || !webSocket->sendString(text, &error)) {
        if (!error)
            error = {WebSocketConnection::kErrorDomain, WebSocketConnection::kErrorNotOpen,
                     "no WebSocket"};
    }
    const std::string errorText = error ? describe(error) : "(null)";
    LONGLINK_INFO(logFormat, text.c_str(), errorText.c_str());
    tap("out", event, text, error ? error.message : std::string());
}

void QANLongLink::Core::sendConnect() {
    sendText(makeMessage(ClientReportMessage::kTypeConnect), "connect_send",
             "sendConnect msg:%@, error:%@");
}

// The heartbeat travels as a text frame: its JSON text can exceed the 125 bytes a ping frame
// may carry.
void QANLongLink::Core::sendHeart() {
    sendText(makeMessage(ClientReportMessage::kTypeHeartbeat), "heart_send",
             "sendWSHeart msg:%@, error:%@");
}

void QANLongLink::Core::sendCallBack(const TaskMessageReponseItem& item) {
    ClientReportMessage message = makeMessage(ClientReportMessage::kTypeCallback);
    CallBackMsg callback;
    callback.taskId = item.taskId;
    callback.businessId = item.businessId;
    callback.type = item.type;
    callback.content = item.content;
    message.callback = std::move(callback);
    sendText(message, "callback_send", "sendCallBack msg:%@, error:%@");
}
