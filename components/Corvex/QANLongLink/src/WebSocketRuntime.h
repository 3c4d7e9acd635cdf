#pragma once
// The network thread of a WebSocketClient and what its connections share.

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "QANLongLink/WebSocketClient.h"

struct WebSocketClient::Runtime {
    explicit Runtime(qan::dispatch::Queue& eventQueue);
    ~Runtime();

    void stop();

    qan::dispatch::Queue& events;
    // Declared before the io_context, so that it outlives the connections which pending
    // handlers still hold when the io_context goes.
    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_client};
    boost::asio::io_context ioc;
    std::atomic<bool> stopped{false};

  private:
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::mutex stopMutex_;
    std::thread thread_;
};
