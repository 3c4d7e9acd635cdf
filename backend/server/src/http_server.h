#pragma once
// The stand-in's one listening socket on 127.0.0.1: HTTP/1.1 requests with keep-alive, and
// WebSocket upgrades handed to the long link. Bodies are capped (per path), a request must
// arrive within a deadline, and everything runs on the io_context's thread.
//
//   HttpServer server(io, 0, limits, error);          // port 0: an ephemeral one
//   server.start({.handle = ..., .acceptsUpgrade = ..., .upgrade = ...});
//   io.run();

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http_reply.h"
#include "qan_backend/http_request_record.h"

namespace qan_backend {

struct ServerLimits {
    std::size_t headerBytes = 16 * 1024;
    std::size_t bodyBytes = 1024 * 1024;
    // The whole request, from its first byte to its last.
    std::chrono::seconds requestDeadline{30};
};

class HttpServer {
  public:
    using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;
    struct Routes {
        std::function<HttpReply(const HttpRequestRecord&)> handle;
        // The body cap of a request to `target`; 0: the server's own cap.
        std::function<std::size_t(std::string_view target)> bodyLimit;
        // Whether a WebSocket upgrade to `path` is served; others get 404.
        std::function<bool(std::string_view path)> acceptsUpgrade;
        std::function<void(boost::beast::tcp_stream, UpgradeRequest)> upgrade;
    };

    // Binds 127.0.0.1:`port`; on failure `error` says why and port() is 0.
    HttpServer(boost::asio::io_context& io, uint16_t port, ServerLimits limits, std::string& error);
    uint16_t port() const { return port_; }
    void start(Routes routes);
    void stop();

  private:
    class Session;
    void accept();

    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    ServerLimits limits_;
    Routes routes_;
    uint16_t port_ = 0;
};

}  // namespace qan_backend
