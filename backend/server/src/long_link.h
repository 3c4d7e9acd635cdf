#pragma once
// The long link's endpoint, WebSocket /qanmac/subscribe: keeps the open connections, notes the
// device identifier and open id each one reports in its connect and heartbeat messages, records
// every frame in the request log and pushes {"Ret", "Items"} messages when a test asks.
// Network thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include "qan_backend/push_socket.h"
#include "request_log.h"

namespace qan_backend {

class LongLink {
  public:
    static constexpr const char* kPath = "/qanmac/subscribe";
    static constexpr std::size_t kMaxFrameBytes = 64 * 1024;
    static constexpr std::size_t kMaxConnections = 64;

    explicit LongLink(RequestLog& log) : log_(log) {}

    static bool isEndpoint(std::string_view path) { return path == kPath; }
    void serve(boost::beast::tcp_stream stream,
               boost::beast::http::request<boost::beast::http::string_body> request);
    // Sends the text to every open connection, or to those whose device identifier is `guid`;
    // answers how many it went to.
    std::size_t push(const std::string& text, const std::string& guid);
    // [{"id", "guid", "openId"}] of the open connections.
    nlohmann::json connections() const;
    void closeAll();

  private:
    struct Connection {
        int id = 0;
        std::shared_ptr<PushSocket> socket;
        std::string guid;
        std::string openId;
    };
    void received(Connection& connection, const std::string& text);

    RequestLog& log_;
    std::vector<std::shared_ptr<Connection>> connections_;
    int nextId_ = 1;
};

}  // namespace qan_backend
