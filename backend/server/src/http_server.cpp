#include "http_server.h"

#include <array>
#include <memory>
#include <optional>

#include <boost/asio/ip/address.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace qan_backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class HttpServer::Session : public std::enable_shared_from_this<Session> {
    static constexpr std::size_t kMaxDrainBytes = 64 * 1024 * 1024;

  public:
    Session(HttpServer& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

    void readHeader() {
        header_.emplace();
        header_->header_limit(static_cast<std::uint32_t>(server_.limits_.headerBytes));
        stream_.expires_after(server_.limits_.requestDeadline);
        http::async_read_header(stream_, buffer_, *header_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec) return self->refuseOrClose(ec);
                                    self->readBody();
                                });
    }

  private:
    void readBody() {
        const auto target = header_->get().target();
        std::size_t limit =
            server_.routes_.bodyLimit
                ? server_.routes_.bodyLimit(std::string_view(target.data(), target.size()))
                : 0;
        if (limit == 0) limit = server_.limits_.bodyBytes;
        request_.emplace(std::move(*header_));
        request_->body_limit(limit);
        http::async_read(stream_, buffer_, *request_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->refuseOrClose(ec);
                             self->handle();
                         });
    }

    // A request that broke a limit or the grammar is answered once, then the connection ends;
    // a connection that went away or timed out is just closed.
    void refuseOrClose(beast::error_code ec) {
        if (ec == http::error::body_limit) return finish(errorReply(413, "body too large"));
        if (ec == http::error::header_limit) return finish(errorReply(431, "header too large"));
        static const auto& grammar = http::make_error_code(http::error::bad_method).category();
        const bool gone = ec == http::error::end_of_stream || ec == http::error::partial_message;
        if (!gone && ec.category() == grammar) return finish(errorReply(400, "malformed request"));
        close();
    }

    void handle() {
        UpgradeRequest message = request_->release();
        const std::string path(message.target().substr(0, message.target().find('?')));
        if (beast::websocket::is_upgrade(message)) {
            if (server_.routes_.acceptsUpgrade && server_.routes_.acceptsUpgrade(path)) {
                stream_.expires_never();
                server_.routes_.upgrade(std::move(stream_), std::move(message));
                return;
            }
            return finish(errorReply(404, "no WebSocket endpoint here"));
        }
        HttpRequestRecord record;
        record.method = std::string(message.method_string());
        record.target = std::string(message.target());
        for (const auto& field : message.base())
            record.headers.emplace_back(std::string(field.name_string()),
                                        std::string(field.value()));
        record.body = std::move(message.body());
        keepAlive_ = message.keep_alive();
        write(server_.routes_.handle(record));
    }

    void write(const HttpReply& reply) {
        response_ = std::make_shared<http::response<http::string_body>>();
        response_->result(static_cast<unsigned>(reply.status));
        response_->version(11);
        response_->set(http::field::content_type, reply.contentType);
        for (const auto& [name, value] : reply.headers) response_->set(name, value);
        response_->body() = reply.body;
        response_->keep_alive(keepAlive_);
        response_->prepare_payload();
        http::async_write(stream_, *response_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              if (self->refused_) return self->drainThenClose();
                              if (!self->keepAlive_) return self->close();
                              self->buffer_.consume(self->buffer_.size());
                              self->readHeader();
                          });
    }

    void finish(const HttpReply& reply) {
        keepAlive_ = false;
        refused_ = true;
        write(reply);
    }

    // After refusing a request whose rest may still be on its way, the rest is read and thrown
    // away for a while, so the client gets to read the refusal instead of a reset connection.
    void drainThenClose() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(5));
        drain(0);
    }

    void drain(std::size_t drained) {
        if (drained > kMaxDrainBytes) return close();
        stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this(), drained](
                                                            beast::error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->drain(drained + n);
        });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    HttpServer& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> header_;
    std::optional<http::request_parser<http::string_body>> request_;
    bool keepAlive_ = true;
    bool refused_ = false;
    std::array<char, 16 * 1024> discard_{};
    std::shared_ptr<http::response<http::string_body>> response_;
};

HttpServer::HttpServer(asio::io_context& io, uint16_t port, ServerLimits limits, std::string& error)
    : io_(io), acceptor_(io), limits_(limits) {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    beast::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
        return;
    }
    port_ = acceptor_.local_endpoint().port();
}

void HttpServer::start(Routes routes) {
    routes_ = std::move(routes);
    accept();
}

void HttpServer::stop() {
    beast::error_code ignored;
    acceptor_.close(ignored);
}

void HttpServer::accept() {
    acceptor_.async_accept(io_, [this](beast::error_code ec, tcp::socket s) {
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (!ec) std::make_shared<Session>(*this, std::move(s))->readHeader();
        accept();
    });
}

}  // namespace qan_backend
