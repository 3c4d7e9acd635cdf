#pragma once
// The HTTP session under QANMacHttp: one libcurl multi handle driven by one worker thread.
//
// A multi handle on a single thread keeps one connection cache for every request of the
// process (keep-alive connections are reused across commands and callers) and runs any
// number of requests at once without a thread per request; callers only hand a transfer over
// and wake the worker. Completions run on the worker thread: the owner moves them to its own
// queue.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QANMacHttp/QANMacHttpHeaders.h"
#include "QANMacHttp/QANMacHttpTaskMetrics.h"
#include "qan/error/qan_error.h"

namespace qanmac_http {

struct CurlTransfer {
    uint64_t taskIdentifier = 0;
    std::string url;
    bool post = false;
    std::optional<std::string> body;  // POST only
    QANMacHttpHeaders headers;
    double timeoutSeconds = 30;
    size_t maxBodyBytes = 0;  // above 0: a longer body ends the transfer with an error
};

struct CurlResult {
    std::optional<QANError> error;  // transport failure
    QANMacHttpTaskInfo task;
    QANMacHttpHeaders responseHeaders;
    std::string body;
};

class CurlSession {
  public:
    // Runs on the worker thread once a task has ended, before its completion.
    using MetricsCallback =
        std::function<void(const QANMacHttpTaskMetrics& metrics, uint64_t taskIdentifier)>;
    // Runs on the worker thread, exactly once per started transfer.
    using Completion = std::function<void(CurlResult result)>;

    explicit CurlSession(MetricsCallback metricsCallback);
    // Ends what is in flight with a transport error, then joins the worker.
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    uint64_t nextTaskIdentifier() { return nextTask_.fetch_add(1) + 1; }
    void start(CurlTransfer transfer, Completion completion);

    struct Task;  // one transfer in flight; defined in the source

  private:
    void work();
    void addPending();
    // Sets the easy handle up for the task's current URL and hands it to the multi handle.
    void request(Task& task);
    // True when the answer was a redirect the task follows; it is then under way again.
    bool followRedirect(Task& task);
    void finish(Task* task, int curlCode);

    MetricsCallback metricsCallback_;
    std::atomic<uint64_t> nextTask_{0};
    void* multi_ = nullptr;  // CURLM*

    std::mutex mutex_;
    std::vector<std::unique_ptr<Task>> pending_;
    bool stopping_ = false;
    bool polling_ = false;  // the worker sleeps in curl_multi_poll and needs a wake-up

    std::vector<std::unique_ptr<Task>> running_;  // worker thread only
    std::vector<void*> idle_;                     // CURL* ready for reuse; worker thread only
    std::thread worker_;
};

}  // namespace qanmac_http
