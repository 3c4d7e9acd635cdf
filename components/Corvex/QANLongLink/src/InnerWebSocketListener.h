#pragma once
// Answers the events of the link's current socket, on the link's queue.

#include <memory>

#include "QANLongLink/QANLongLink.h"
#include "QANLongLink/WebSocketClient.h"

class InnerWebSocketListener final : public WebSocketListener,
                                     public std::enable_shared_from_this<InnerWebSocketListener> {
  public:
    explicit InnerWebSocketListener(std::weak_ptr<QANLongLink::Core> longLink)
        : longLink_(std::move(longLink)) {}

    void webSocketDidOpen(WebSocketConnection& webSocket) override;
    void didReceiveMessageWithString(WebSocketConnection& webSocket,
                                     const std::string& text) override;
    void didReceiveMessageWithData(WebSocketConnection& webSocket,
                                   const std::string& bytes) override;
    void didFailWithError(WebSocketConnection& webSocket, const QANError& error) override;
    void didCloseWithCode(WebSocketConnection& webSocket, int64_t code, const std::string& reason,
                          bool wasClean) override;
    void didReceivePingWithData(WebSocketConnection& webSocket,
                                const std::string& payload) override;
    void didReceivePong(WebSocketConnection& webSocket, const std::string& payload) override;

  private:
    std::weak_ptr<QANLongLink::Core> longLink_;
};
