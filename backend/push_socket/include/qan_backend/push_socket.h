#pragma once
// One WebSocket connection of a long-link endpoint, the server side: accepted from an upgrade
// request already read, it reports each text frame and pong, sends queued texts in order and
// can ping, close or drop the connection. The backend stand-in and the test fake of the long
// link serve their connections with it.
//
//   auto socket = std::make_shared<qan_backend::PushSocket>(
//       std::move(stream), qan_backend::PushSocket::Events{
//           .opened = [](const std::string& target) { ... },
//           .text = [](const std::string& text) { ... },
//           .ended = [](bool silenced) { ... }},
//       64 * 1024);
//   socket->accept(std::move(upgradeRequest));
//   socket->send(R"({"Ret":0,"Items":[]})");
//
// Every operation and every event runs on the connection's executor (the server's network
// thread); the object keeps itself alive while a read or write is pending.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace qan_backend {

class PushSocket : public std::enable_shared_from_this<PushSocket> {
  public:
    struct Events {
        // The handshake is done; `target` is the upgrade request's path and query.
        std::function<void(const std::string& target)> opened;
        std::function<void(const std::string& text)> text;
        std::function<void(const std::string& payload)> pong;
        // The connection ended after it had opened; `silenced` when silence() came first.
        std::function<void(bool silenced)> ended;
    };

    // `maxFrameBytes` caps a received message (0 keeps the WebSocket library's own cap); a
    // larger one ends the connection.
    PushSocket(boost::beast::tcp_stream stream, Events events, std::size_t maxFrameBytes = 0);

    void accept(boost::beast::http::request<boost::beast::http::string_body> request);
    void send(const std::string& text);
    void ping(const std::string& payload);
    void close(uint16_t code, const std::string& reason);
    // Ends the connection without a close frame.
    void drop();
    // Stops reading while the connection stays up: nothing sent to it is answered, not even
    // pings. True when the connection was open.
    bool silence();
    bool isOpen() const { return open_ && !silent_; }

  private:
    void read();
    void writeNext();
    void ended();

    Events events_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool open_ = false;
    bool silent_ = false;
};

}  // namespace qan_backend
