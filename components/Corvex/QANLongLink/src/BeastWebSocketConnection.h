#pragma once
// One WebSocket connection over Boost.Beast, plain or over TLS. All network work runs on the
// client's single network thread, which serialises the handlers; the public operations only
// read atomics or post work to that thread.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "QANLongLink/WebSocketClient.h"
#include "WebSocketRuntime.h"
#include "WebSocketURL.h"

using PlainWebSocketStream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
using TlsWebSocketStream =
    boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

template <class Stream>
class BeastWebSocketConnection final
    : public WebSocketConnection,
      public std::enable_shared_from_this<BeastWebSocketConnection<Stream>> {
  public:
    static constexpr bool kSecure = std::is_same_v<Stream, TlsWebSocketStream>;

    BeastWebSocketConnection(WebSocketClient::Runtime& runtime, std::string url,
                             std::optional<WebSocketURL> parsed, WebSocketOptions options)
        : runtime_(runtime),
          url_(std::move(url)),
          parsed_(std::move(parsed)),
          options_(options),
          resolver_(runtime.ioc),
          ws_(makeStream(runtime)) {}

    const std::string& url() const override { return url_; }

    void setDelegate(std::weak_ptr<WebSocketListener> delegate) override {
        std::lock_guard lock(delegateMutex_);
        delegate_ = std::move(delegate);
    }

    void open() override {
        if (opened_.exchange(true)) return;
        if (!parsed_)
            return failNow(kErrorBadURL, "not a ws:// or wss:// URL with a host: " + url_);
        if (runtime_.stopped) return failNow(kErrorNetwork, "the WebSocket client has stopped");
        boost::asio::post(runtime_.ioc, [self = this->shared_from_this()] { self->resolve(); });
    }

    void close() override {
        auto expected = WebSocketState::Open;
        if (state_.compare_exchange_strong(expected, WebSocketState::Closing)) {
            boost::asio::post(runtime_.ioc,
                              [self = this->shared_from_this()] { self->closeHandshake(); });
            return;
        }
        expected = WebSocketState::Connecting;
        if (state_.compare_exchange_strong(expected, WebSocketState::Closing)) {
            // Nothing has been said on the WebSocket yet: dropping the transport is the close.
            boost::asio::post(runtime_.ioc, [self = this->shared_from_this()] {
                boost::beast::error_code ignored;
                boost::beast::get_lowest_layer(self->ws_).socket().close(ignored);
                self->resolver_.cancel();
            });
        }
    }

    bool sendString(const std::string& text, QANError* error) override {
        if (!checkOpen(error)) return false;
        boost::asio::post(runtime_.ioc, [self = this->shared_from_this(), text] {
            self->outbox_.push_back(text);
            if (self->outbox_.size() == 1) self->writeNext();
        });
        return true;
    }

    bool sendPing(const std::string& payload, QANError* error) override {
        if (payload.size() > kMaxPingPayload) {
            if (error)
                *error = {
                    kErrorDomain, kErrorPingTooLong,
                    "a ping carries at most 125 bytes, not " + std::to_string(payload.size())};
            return false;
        }
        if (!checkOpen(error)) return false;
        boost::asio::post(runtime_.ioc, [self = this->shared_from_this(), payload] {
            self->ws_.async_ping(boost::beast::websocket::ping_data(payload.data(), payload.size()),
                                 [self](boost::beast::error_code) {});
        });
        return true;
    }

    WebSocketState readyState() const override { return state_.load(); }

  private:
    static Stream makeStream(WebSocketClient::Runtime& runtime) {
        if constexpr (kSecure)
            return Stream(runtime.ioc, runtime.tls);
        else
            return Stream(runtime.ioc);
    }

    bool checkOpen(QANError* error) const {
        if (state_.load() == WebSocketState::Open) return true;
        if (error) *error = {kErrorDomain, kErrorNotOpen, "the WebSocket is not open"};
        return false;
    }

    void resolve() {
        boost::beast::get_lowest_layer(ws_).expires_after(options_.handshakeTimeout);
        resolver_.async_resolve(
            parsed_->host, parsed_->port,
            [self = this->shared_from_this()](
                boost::beast::error_code ec, boost::asio::ip::tcp::resolver::results_type results) {
                if (ec) return self->finish(ec);
                if (self->state_.load() != WebSocketState::Connecting)
                    return self->finish(boost::asio::error::operation_aborted);
                boost::beast::get_lowest_layer(self->ws_).async_connect(
                    results,
                    [self](boost::beast::error_code ec, const boost::asio::ip::tcp::endpoint&) {
                        if (ec) return self->finish(ec);
                        self->secureTransport();
                    });
            });
    }

    void secureTransport() {
        if constexpr (kSecure) {
            auto& tls = ws_.next_layer();
            if (!SSL_set_tlsext_host_name(tls.native_handle(), parsed_->host.c_str()))
                return finish(boost::beast::error_code(static_cast<int>(::ERR_get_error()),
                                                       boost::asio::error::get_ssl_category()));
            tls.set_verify_callback(boost::asio::ssl::host_name_verification(parsed_->host));
            tls.async_handshake(boost::asio::ssl::stream_base::client,
                                [self = this->shared_from_this()](boost::beast::error_code ec) {
                                    if (ec) return self->finish(ec);
                                    self->handshake();
                                });
        } else {
            handshake();
        }
    }

    void handshake() {
        namespace websocket = boost::beast::websocket;
        // From here on the WebSocket's own time-outs govern the transport.
        boost::beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = options_.handshakeTimeout;
        timeouts.idle_timeout =
            options_.idleTimeout.count() > 0
                ? boost::beast::websocket::stream_base::duration(options_.idleTimeout)
                : websocket::stream_base::none();
        timeouts.keep_alive_pings = options_.idleTimeout.count() > 0;
        ws_.set_option(timeouts);
        ws_.control_callback([weak = this->weak_from_this()](websocket::frame_type kind,
                                                             boost::beast::string_view payload) {
            auto self = weak.lock();
            if (!self) return;
            std::string text(payload);
            if (kind == websocket::frame_type::ping)
                self->emit([text](WebSocketListener& l, WebSocketConnection& c) {
                    l.didReceivePingWithData(c, text);
                });
            else if (kind == websocket::frame_type::pong)
                self->emit([text](WebSocketListener& l, WebSocketConnection& c) {
                    l.didReceivePong(c, text);
                });
        });
        ws_.async_handshake(
            parsed_->hostHeader, parsed_->target,
            [self = this->shared_from_this()](boost::beast::error_code ec) {
                if (ec) return self->finish(ec);
                if (self->state_.load() == WebSocketState::Closing) {
                    // Closed while the handshake ran.
                    self->closeHandshake();
                } else {
                    self->emit(
                        [](WebSocketListener& l, WebSocketConnection& c) { l.webSocketDidOpen(c); },
                        WebSocketState::Open);
                }
                self->read();
            });
    }

    // The close handshake, not the read it cuts short, reports how a close we began ended.
    void closeHandshake() {
        if (closing_) return;
        closing_ = true;
        ws_.async_close(boost::beast::websocket::close_code::normal,
                        [self = this->shared_from_this()](boost::beast::error_code ec) {
                            self->finish(ec ? ec : boost::beast::websocket::error::closed);
                        });
    }

    void read() {
        ws_.async_read(
            inbox_, [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
                if (ec && self->closing_ && ec != boost::beast::websocket::error::closed) return;
                if (ec) return self->finish(ec);
                std::string message = boost::beast::buffers_to_string(self->inbox_.data());
                self->inbox_.consume(self->inbox_.size());
                if (self->ws_.got_text())
                    self->emit([message](WebSocketListener& l, WebSocketConnection& c) {
                        l.didReceiveMessageWithString(c, message);
                    });
                else
                    self->emit([message](WebSocketListener& l, WebSocketConnection& c) {
                        l.didReceiveMessageWithData(c, message);
                    });
                self->read();
            });
    }

    void writeNext() {
        ws_.text(true);
        ws_.async_write(
            boost::asio::buffer(outbox_.front()),
            [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
                // A failed write also ends the pending read, which reports it.
                if (ec) return self->outbox_.clear();
                self->outbox_.pop_front();
                if (!self->outbox_.empty()) self->writeNext();
            });
    }

    // Reports the end of the connection once.
    void finish(boost::beast::error_code ec) {
        if (finished_) return;
        finished_ = true;
        const WebSocketState before = state_.load();
        if (ec == boost::beast::websocket::error::closed) {
            const auto& reason = ws_.reason();
            const int64_t code = reason.code;
            const std::string text(reason.reason.data(), reason.reason.size());
            emit([code, text](WebSocketListener& l,
                              WebSocketConnection& c) { l.didCloseWithCode(c, code, text, true); },
                 WebSocketState::Closed);
        } else if (before == WebSocketState::Closing) {
            emit(
                [](WebSocketListener& l, WebSocketConnection& c) {
                    l.didCloseWithCode(c, boost::beast::websocket::close_code::abnormal, "", false);
                },
                WebSocketState::Closed);
        } else {
            const QANError error{kErrorDomain, kErrorNetwork, ec.message()};
            emit([error](WebSocketListener& l,
                         WebSocketConnection& c) { l.didFailWithError(c, error); },
                 WebSocketState::Closed);
        }
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    void failNow(int64_t code, const std::string& message) {
        state_ = WebSocketState::Closed;
        const QANError error{kErrorDomain, code, message};
        emit([error](WebSocketListener& l, WebSocketConnection& c) {
            l.didFailWithError(c, error);
        });
    }

    // The state a connection shows changes with the event that reports the change, on the
    // event queue: whoever reads the state there never sees an end not yet reported. An open
    // that a close() has overtaken is not reported.
    template <class Event>
    void emit(Event event, std::optional<WebSocketState> newState = std::nullopt) {
        runtime_.events.async([weak = this->weak_from_this(), event, newState] {
            auto self = weak.lock();
            if (!self) return;
            if (newState == WebSocketState::Open) {
                auto expected = WebSocketState::Connecting;
                if (!self->state_.compare_exchange_strong(expected, WebSocketState::Open)) return;
            } else if (newState) {
                self->state_ = *newState;
            }
            std::shared_ptr<WebSocketListener> delegate;
            {
                std::lock_guard lock(self->delegateMutex_);
                delegate = self->delegate_.lock();
            }
            if (delegate) event(*delegate, *self);
        });
    }

    WebSocketClient::Runtime& runtime_;
    const std::string url_;
    const std::optional<WebSocketURL> parsed_;
    const WebSocketOptions options_;
    std::atomic<bool> opened_{false};
    std::atomic<WebSocketState> state_{WebSocketState::Connecting};

    std::mutex delegateMutex_;
    std::weak_ptr<WebSocketListener> delegate_;

    // Touched on the network thread only.
    boost::asio::ip::tcp::resolver resolver_;
    Stream ws_;
    boost::beast::flat_buffer inbox_;
    std::deque<std::string> outbox_;
    bool closing_ = false;
    bool finished_ = false;
};
