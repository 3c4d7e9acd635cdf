#pragma once
// One WebSocket connection of the fake long-link backend.

#include <deque>
#include <memory>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "FakeLongLinkImpl.h"

class FakeWebSocketSession : public std::enable_shared_from_this<FakeWebSocketSession> {
  public:
    FakeWebSocketSession(std::weak_ptr<FakeLongLink::Impl> owner, int index,
                         boost::beast::tcp_stream stream);

    void accept(boost::beast::http::request<boost::beast::http::string_body> request);
    void send(const std::string& text);
    void ping(const std::string& payload);
    void close(uint16_t code, const std::string& reason);
    void drop();
    void silence();
    bool isOpen() const { return open_ && !silent_; }

  private:
    void read();
    void writeNext();
    void ended();

    std::weak_ptr<FakeLongLink::Impl> owner_;
    const int index_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool open_ = false;
    bool silent_ = false;
};
