#include "InnerWebSocketListener.h"

#include <cstdio>

#include "LongLinkCore.h"
#include "LongLinkLog.h"
#include "qan/dispatch/after.h"

void InnerWebSocketListener::webSocketDidOpen(WebSocketConnection& webSocket) {
    auto link = longLink_.lock();
    if (!link) return;
    LONGLINK_INFO("webSocketDidOpen:%@", webSocket.url().c_str());
    link->tap("lifecycle", "open");
    link->sendConnect();
}

void InnerWebSocketListener::didReceiveMessageWithString(WebSocketConnection&,
                                                         const std::string& text) {
    if (auto link = longLink_.lock()) link->handleText(text);
}

void InnerWebSocketListener::didReceiveMessageWithData(WebSocketConnection&, const std::string&) {}

void InnerWebSocketListener::didFailWithError(WebSocketConnection&, const QANError& error) {
    auto link = longLink_.lock();
    if (!link) return;
    // No rebuild here: the next keep-alive tick finds the socket not open and rebuilds it.
    LONGLINK_INFO("didFailWithError:%@", describe(error).c_str());
    link->tap("lifecycle", "fail", {}, error.message);
}

void InnerWebSocketListener::didCloseWithCode(WebSocketConnection&, int64_t code,
                                              const std::string& reason, bool wasClean) {
    auto link = longLink_.lock();
    if (!link) return;
    LONGLINK_INFO("didCloseWithCode:%ld, reason:%@, wasClean:%d", static_cast<long>(code),
                  reason.c_str(), wasClean ? 1 : 0);
    char payload[64];
    std::snprintf(payload, sizeof payload, "code=%ld wasClean=%d", static_cast<long>(code),
                  wasClean ? 1 : 0);
    link->tap("lifecycle", "close", payload, reason);
    qan::dispatch::after(link->env.closeRebuildDelay, link->queue(), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        auto link = self->longLink_.lock();
        if (!link) return;
        LONGLINK_INFO("延迟30秒后重建WebSocket连接");
        link->buildSocket();
    });
}

void InnerWebSocketListener::didReceivePingWithData(WebSocketConnection&,
                                                    const std::string& payload) {
    auto link = longLink_.lock();
    if (!link) return;
    LONGLINK_INFO("didReceivePingWithData:%@", payload.c_str());
    link->tap("in", "ping_recv", payload);
}

void InnerWebSocketListener::didReceivePong(WebSocketConnection&, const std::string& payload) {
    auto link = longLink_.lock();
    if (!link) return;
    LONGLINK_INFO("didReceivePong:%@", payload.c_str());
    link->tap("in", "pong_recv", payload);
}
