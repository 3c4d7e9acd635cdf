#include "QANLongLink/WebSocketClient.h"

#include "BeastWebSocketConnection.h"
#include "WebSocketRuntime.h"
#include "WebSocketURL.h"

WebSocketClient::Runtime::Runtime(qan::dispatch::Queue& eventQueue) : events(eventQueue) {
    tls.set_default_verify_paths();
    tls.set_verify_mode(boost::asio::ssl::verify_peer);
    work_.emplace(ioc.get_executor());
    thread_ = std::thread([this] {
        // Handlers do not throw; should one do so anyway, the thread keeps serving the others.
        for (;;) {
            try {
                ioc.run();
                return;
            } catch (...) {
            }
        }
    });
}

WebSocketClient::Runtime::~Runtime() { stop(); }

void WebSocketClient::Runtime::stop() {
    std::lock_guard lock(stopMutex_);
    stopped = true;
    work_.reset();
    ioc.stop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

WebSocketClient::WebSocketClient(qan::dispatch::Queue& eventQueue)
    : runtime_(std::make_shared<Runtime>(eventQueue)) {}

WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::stop() { runtime_->stop(); }

std::shared_ptr<WebSocketConnection> WebSocketClient::connectionForURL(const std::string& url,
                                                                       WebSocketOptions options) {
    auto parsed = WebSocketURL::parse(url);
    if (parsed && parsed->secure)
        return std::make_shared<BeastWebSocketConnection<TlsWebSocketStream>>(*runtime_, url,
                                                                              parsed, options);
    return std::make_shared<BeastWebSocketConnection<PlainWebSocketStream>>(*runtime_, url, parsed,
                                                                            options);
}
