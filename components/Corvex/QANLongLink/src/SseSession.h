#pragma once
// Runs server-sent-events requests over libcurl, each on a thread of its own, and hands over
// the stream's lines as they complete. Destruction aborts what still runs and joins.
//
//   SseSession session;
//   session.start({url, "GET", headers, ""},
//                 [](std::vector<std::string> lines) { ... },   // on the request's thread
//                 [](const QANError& error) { ... });            // once; no error = success

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qan/error/qan_error.h"

class SseSession {
  public:
    static constexpr const char* kErrorDomain = "QANLongLink.SSE";
    static constexpr int64_t kErrorCancelled = -999;

    struct Request {
        std::string url;
        bool post = false;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    // Lines completed by one received chunk (empty lines included), in order.
    using LinesHandler = std::function<void(const std::vector<std::string>& lines)>;
    using EndHandler = std::function<void(const QANError& error)>;

    SseSession() = default;
    ~SseSession();
    SseSession(const SseSession&) = delete;
    SseSession& operator=(const SseSession&) = delete;

    void start(Request request, LinesHandler onLines, EndHandler onEnd);

  private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void reapFinished();

    std::mutex mutex_;
    std::list<Worker> workers_;
    std::atomic<bool> stopping_{false};
};
