#include "CorvexTesting/FakeLongLink.h"

#include <future>

#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>

#include "FakeLongLinkImpl.h"

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

namespace {

// Reads a connection's first request, then hands the connection to the endpoint it asks for.
struct FirstRequest : std::enable_shared_from_this<FirstRequest> {
    FirstRequest(std::weak_ptr<FakeLongLink::Impl> owner, tcp::socket socket)
        : owner(std::move(owner)), stream(std::move(socket)) {}

    void read() {
        http::async_read(
            stream, buffer, request,
            [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                auto owner = self->owner.lock();
                if (ec || !owner) return;
                if (boost::beast::websocket::is_upgrade(self->request))
                    owner->serveWebSocket(std::move(self->stream), std::move(self->request));
                else
                    owner->serveHttp(std::move(self->stream), std::move(self->request));
            });
    }

    std::weak_ptr<FakeLongLink::Impl> owner;
    boost::beast::tcp_stream stream;
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> request;
};

}  // namespace

std::vector<std::string> FakeLongLink::Snapshot::texts() const {
    std::vector<std::string> all;
    for (const auto& frame : textFrames) all.push_back(frame.text);
    return all;
}

FakeLongLink::Impl::Impl() {
    const tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(boost::asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
}

void FakeLongLink::Impl::startAccepting() {
    acceptor.async_accept(
        [weak = weak_from_this()](boost::beast::error_code ec, tcp::socket socket) {
            auto self = weak.lock();
            if (ec || !self) return;
            std::make_shared<FirstRequest>(self, std::move(socket))->read();
            self->startAccepting();
        });
}

void FakeLongLink::Impl::stop() {
    boost::asio::post(ioc, [this] {
        boost::beast::error_code ignored;
        acceptor.close(ignored);
        for (auto& session : webSockets) session->drop();
    });
    work.reset();
    ioc.stop();
    if (thread.joinable()) thread.join();
    webSockets.clear();
}

void FakeLongLink::Impl::serveWebSocket(boost::beast::tcp_stream stream,
                                        http::request<http::string_body> request) {
    const int index = static_cast<int>(webSockets.size()) + 1;
    std::weak_ptr<Impl> owner = weak_from_this();
    auto recordIn = [owner](const std::function<void(Snapshot&)>& change) {
        if (auto self = owner.lock()) self->record(change);
    };
    qan_backend::PushSocket::Events events;
    events.opened = [recordIn](const std::string& target) {
        recordIn([&](Snapshot& s) {
            ++s.connections;
            ++s.openConnections;
            s.upgradeTargets.push_back(target);
        });
    };
    events.text = [recordIn, index](const std::string& text) {
        recordIn([&](Snapshot& s) { s.textFrames.push_back({index, text}); });
    };
    events.pong = [recordIn](const std::string& payload) {
        recordIn([&](Snapshot& s) { s.pongs.push_back(payload); });
    };
    // A silenced connection was counted as closed when it went silent.
    events.ended = [recordIn](bool silenced) {
        if (!silenced) recordIn([](Snapshot& s) { --s.openConnections; });
    };
    auto session = std::make_shared<qan_backend::PushSocket>(std::move(stream), std::move(events));
    webSockets.push_back(session);
    session->accept(std::move(request));
}

void FakeLongLink::Impl::record(const std::function<void(Snapshot&)>& change) {
    {
        std::lock_guard lock(mutex);
        change(recorded);
    }
    changed.notify_all();
}

FakeLongLink::FakeLongLink() : impl_(std::make_shared<Impl>()) {
    impl_->startAccepting();
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

FakeLongLink::~FakeLongLink() { impl_->stop(); }

uint16_t FakeLongLink::port() const { return impl_->port; }

std::string FakeLongLink::host() const { return "127.0.0.1:" + std::to_string(port()); }

FakeLongLink::Snapshot FakeLongLink::snapshot() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

bool FakeLongLink::waitFor(const std::function<bool(const Snapshot&)>& done,
                           std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return done(impl_->recorded); });
}

bool FakeLongLink::push(const std::string& text) {
    std::promise<bool> sent;
    boost::asio::post(impl_->ioc, [impl = impl_.get(), &sent, text] {
        for (auto it = impl->webSockets.rbegin(); it != impl->webSockets.rend(); ++it) {
            if (!(*it)->isOpen()) continue;
            (*it)->send(text);
            return sent.set_value(true);
        }
        sent.set_value(false);
    });
    return sent.get_future().get();
}

void FakeLongLink::pingAll(const std::string& payload) {
    boost::asio::post(impl_->ioc, [impl = impl_.get(), payload] {
        for (auto& session : impl->webSockets) session->ping(payload);
    });
}

void FakeLongLink::closeAll(uint16_t code, const std::string& reason) {
    boost::asio::post(impl_->ioc, [impl = impl_.get(), code, reason] {
        for (auto& session : impl->webSockets) session->close(code, reason);
    });
}

void FakeLongLink::dropAll() {
    boost::asio::post(impl_->ioc, [impl = impl_.get()] {
        for (auto& session : impl->webSockets) session->drop();
    });
}

void FakeLongLink::goSilent() {
    boost::asio::post(impl_->ioc, [impl = impl_.get()] {
        for (auto& session : impl->webSockets)
            if (session->silence()) impl->record([](Snapshot& s) { --s.openConnections; });
    });
}

void FakeLongLink::setSseScript(const std::string& path, SseScript script) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[path] = std::move(script);
}
