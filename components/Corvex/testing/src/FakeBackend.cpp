#include "CorvexTesting/FakeBackend.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace corvex::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct FakeBackend::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::vector<std::thread> threads;

    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::map<std::string, FakeHttpScript> scripts;
    std::vector<FakeHttpRequest> requests;
    size_t count = 0;
    bool recording = true;

    FakeHttpReply answer(const FakeHttpRequest& request) {
        FakeHttpScript script;
        {
            std::lock_guard lock(mutex);
            ++count;
            if (recording) requests.push_back(request);
            auto found = scripts.find(request.path());
            if (found != scripts.end()) script = found->second;
        }
        recorded.notify_all();
        return script ? script(request) : FakeHttpReply{};
    }

    void accept() {
        acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket s) {
            if (ec) return;  // closed
            std::make_shared<Session>(*this, std::move(s))->read();
            accept();
        });
    }

    struct Session : std::enable_shared_from_this<Session> {
        Session(Impl& owner, tcp::socket socket)
            : owner(owner), stream(std::move(socket)), timer(stream.get_executor()) {}

        void read() {
            parser.emplace();
            parser->body_limit(64 * 1024 * 1024);
            http::async_read(stream, buffer, *parser,
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                                 if (ec) return self->close();
                                 self->handle();
                             });
        }

        void handle() {
            auto& message = parser->get();
            FakeHttpRequest request;
            request.method = std::string(message.method_string());
            request.target = std::string(message.target());
            for (const auto& field : message.base()) {
                request.headers.emplace_back(std::string(field.name_string()),
                                             std::string(field.value()));
            }
            request.body = std::move(message.body());
            keepAlive = message.keep_alive();
            reply = owner.answer(request);
            if (reply.dropConnection) return close();
            if (reply.delay.count() > 0) {
                timer.expires_after(reply.delay);
                timer.async_wait([self = shared_from_this()](beast::error_code) { self->write(); });
                return;
            }
            write();
        }

        void write() {
            response = std::make_shared<http::response<http::string_body>>();
            response->result(static_cast<unsigned>(reply.status));
            response->version(11);
            for (const auto& [name, value] : reply.headers) response->set(name, value);
            response->body() = reply.body;
            response->keep_alive(keepAlive);
            response->prepare_payload();
            http::async_write(stream, *response,
                              [self = shared_from_this()](beast::error_code ec, size_t) {
                                  if (ec || !self->keepAlive) return self->close();
                                  self->read();
                              });
        }

        void close() {
            beast::error_code ignored;
            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            stream.socket().close(ignored);
        }

        Impl& owner;
        beast::tcp_stream stream;
        asio::steady_timer timer;
        beast::flat_buffer buffer;
        std::optional<http::request_parser<http::string_body>> parser;
        FakeHttpReply reply;
        bool keepAlive = true;
        std::shared_ptr<http::response<http::string_body>> response;
    };
};

FakeBackend::FakeBackend(int threads) : impl_(std::make_unique<Impl>()) {
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->accept();
    for (int i = 0; i < std::max(threads, 1); ++i) {
        impl_->threads.emplace_back([this] { impl_->io.run(); });
    }
}

FakeBackend::~FakeBackend() {
    impl_->io.stop();
    for (auto& thread : impl_->threads) thread.join();
}

uint16_t FakeBackend::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string FakeBackend::hostPort() const { return "127.0.0.1:" + std::to_string(port()); }

std::string FakeBackend::baseUrl() const { return "http://" + hostPort(); }

void FakeBackend::setReply(const std::string& path, FakeHttpReply reply) {
    setScript(path, [reply](const FakeHttpRequest&) { return reply; });
}

void FakeBackend::setScript(const std::string& path, FakeHttpScript script) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[path] = std::move(script);
}

void FakeBackend::setRecording(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->recording = on;
}

std::vector<FakeHttpRequest> FakeBackend::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

size_t FakeBackend::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->count;
}

bool FakeBackend::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->recorded.wait_for(lock, timeout, [&] { return impl_->count >= count; });
}

void FakeBackend::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
    impl_->count = 0;
}

}  // namespace corvex::testing
