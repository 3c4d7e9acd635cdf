#include "qan_backend/push_socket.h"

namespace qan_backend {

namespace websocket = boost::beast::websocket;

PushSocket::PushSocket(boost::beast::tcp_stream stream, Events events, std::size_t maxFrameBytes)
    : events_(std::move(events)), ws_(std::move(stream)) {
    if (maxFrameBytes > 0) ws_.read_message_max(maxFrameBytes);
}

void PushSocket::accept(boost::beast::http::request<boost::beast::http::string_body> request) {
    const std::string target(request.target());
    ws_.control_callback(
        [weak = weak_from_this()](websocket::frame_type kind, boost::beast::string_view payload) {
            auto self = weak.lock();
            if (!self || kind != websocket::frame_type::pong || !self->events_.pong) return;
            self->events_.pong(std::string(payload));
        });
    ws_.async_accept(request, [self = shared_from_this(), target](boost::beast::error_code ec) {
        if (ec) return;
        self->open_ = true;
        if (self->events_.opened) self->events_.opened(target);
        self->read();
    });
}

void PushSocket::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
        if (ec) return self->ended();
        std::string text = boost::beast::buffers_to_string(self->buffer_.data());
        self->buffer_.consume(self->buffer_.size());
        if (self->ws_.got_text() && self->events_.text) self->events_.text(text);
        if (!self->silent_) self->read();
    });
}

void PushSocket::ended() {
    if (!open_) return;
    open_ = false;
    if (events_.ended) events_.ended(silent_);
}

void PushSocket::send(const std::string& text) {
    outbox_.push_back(text);
    if (outbox_.size() == 1) writeNext();
}

void PushSocket::ping(const std::string& payload) {
    if (!isOpen()) return;
    ws_.async_ping(websocket::ping_data(payload.data(), payload.size()),
                   [self = shared_from_this()](boost::beast::error_code) {});
}

void PushSocket::writeNext() {
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(outbox_.front()),
                    [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                        if (ec) return self->outbox_.clear();
                        self->outbox_.pop_front();
                        if (!self->outbox_.empty()) self->writeNext();
                    });
}

void PushSocket::close(uint16_t code, const std::string& reason) {
    if (!isOpen()) return;
    websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
    ws_.async_close(why, [self = shared_from_this()](boost::beast::error_code) {});
}

void PushSocket::drop() {
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().shutdown(
        boost::asio::ip::tcp::socket::shutdown_both, ignored);
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
}

bool PushSocket::silence() {
    if (!isOpen()) return false;
    silent_ = true;
    // The pending read ends; none follows, so pings stay unanswered while the socket stays up.
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().cancel(ignored);
    return true;
}

}  // namespace qan_backend
