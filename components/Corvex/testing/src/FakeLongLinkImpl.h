#pragma once
// The fake long-link backend's state, shared by its WebSocket and HTTP sessions. Sessions run
// on the network thread; the recorded state is guarded by `mutex`.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "CorvexTesting/FakeLongLink.h"
#include "qan_backend/push_socket.h"

struct FakeLongLink::Impl : std::enable_shared_from_this<FakeLongLink::Impl> {
    Impl();
    void startAccepting();
    void stop();

    // Called on the network thread by a connection whose first request has been read.
    void serveWebSocket(boost::beast::tcp_stream stream,
                        boost::beast::http::request<boost::beast::http::string_body> request);
    void serveHttp(boost::beast::tcp_stream stream,
                   boost::beast::http::request<boost::beast::http::string_body> request);

    void record(const std::function<void(Snapshot&)>& change);

    boost::asio::io_context ioc;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        ioc.get_executor()};
    boost::asio::ip::tcp::acceptor acceptor{ioc};
    uint16_t port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Snapshot recorded;
    std::map<std::string, SseScript> scripts;

    // Network thread only.
    std::vector<std::shared_ptr<qan_backend::PushSocket>> webSockets;
};
