#include "FakeWebSocketSession.h"

namespace websocket = boost::beast::websocket;

FakeWebSocketSession::FakeWebSocketSession(std::weak_ptr<FakeLongLink::Impl> owner, int index,
                                           boost::beast::tcp_stream stream)
    : owner_(std::move(owner)), index_(index), ws_(std::move(stream)) {}

void FakeWebSocketSession::accept(
    boost::beast::http::request<boost::beast::http::string_body> request) {
    const std::string target(request.target());
    ws_.control_callback(
        [weak = weak_from_this()](websocket::frame_type kind, boost::beast::string_view payload) {
            auto self = weak.lock();
            if (!self || kind != websocket::frame_type::pong) return;
            if (auto owner = self->owner_.lock())
                owner->record([&](FakeLongLink::Snapshot& s) { s.pongs.emplace_back(payload); });
        });
    ws_.async_accept(request, [self = shared_from_this(), target](boost::beast::error_code ec) {
        if (ec) return;
        self->open_ = true;
        if (auto owner = self->owner_.lock())
            owner->record([&](FakeLongLink::Snapshot& s) {
                ++s.connections;
                ++s.openConnections;
                s.upgradeTargets.push_back(target);
            });
        self->read();
    });
}

void FakeWebSocketSession::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
        if (ec) return self->ended();
        std::string text = boost::beast::buffers_to_string(self->buffer_.data());
        self->buffer_.consume(self->buffer_.size());
        if (self->ws_.got_text())
            if (auto owner = self->owner_.lock())
                owner->record([&](FakeLongLink::Snapshot& s) {
                    s.textFrames.push_back({self->index_, text});
                });
        if (!self->silent_) self->read();
    });
}

void FakeWebSocketSession::ended() {
    if (!open_) return;
    const bool counted = !silent_;
    open_ = false;
    if (counted)
        if (auto owner = owner_.lock())
            owner->record([](FakeLongLink::Snapshot& s) { --s.openConnections; });
}

void FakeWebSocketSession::send(const std::string& text) {
    outbox_.push_back(text);
    if (outbox_.size() == 1) writeNext();
}

void FakeWebSocketSession::ping(const std::string& payload) {
    if (!isOpen()) return;
    ws_.async_ping(websocket::ping_data(payload.data(), payload.size()),
                   [self = shared_from_this()](boost::beast::error_code) {});
}

void FakeWebSocketSession::writeNext() {
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(outbox_.front()),
                    [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                        if (ec) return self->outbox_.clear();
                        self->outbox_.pop_front();
                        if (!self->outbox_.empty()) self->writeNext();
                    });
}

void FakeWebSocketSession::close(uint16_t code, const std::string& reason) {
    if (!isOpen()) return;
    websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
    ws_.async_close(why, [self = shared_from_this()](boost::beast::error_code) {});
}

void FakeWebSocketSession::drop() {
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().shutdown(
        boost::asio::ip::tcp::socket::shutdown_both, ignored);
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
}

void FakeWebSocketSession::silence() {
    if (!isOpen()) return;
    if (auto owner = owner_.lock())
        owner->record([](FakeLongLink::Snapshot& s) { --s.openConnections; });
    silent_ = true;
    // The pending read ends; none follows, so pings stay unanswered while the socket stays up.
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().cancel(ignored);
}
