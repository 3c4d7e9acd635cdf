#include "SseSession.h"

#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include "QANLongLink/SseLineSplitter.h"

namespace {

// No request may sit idle longer than this, nor run longer than the whole limit.
constexpr long kIdleSeconds = 60;
constexpr long kResourceSeconds = 300;

struct Transfer {
    CURL* curl = nullptr;
    SseLineSplitter splitter;
    const SseSession::LinesHandler* onLines = nullptr;
    const std::atomic<bool>* stopping = nullptr;
    long status = 0;
};

bool isSuccess(long status) { return status >= 200 && status <= 299; }

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (transfer.status == 0)
        curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &transfer.status);
    // The body of a refused request is no event stream: nothing of it is passed on.
    if (!isSuccess(transfer.status)) return length;
    auto lines = transfer.splitter.feed(std::string_view(data, length));
    if (!lines.empty()) (*transfer.onLines)(lines);
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

QANError run(const SseSession::Request& request, const SseSession::LinesHandler& onLines,
             const std::atomic<bool>& stopping) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl) return {SseSession::kErrorDomain, CURLE_FAILED_INIT, "cannot start a request"};
    Transfer transfer;
    transfer.curl = curl;
    transfer.onLines = &onLines;
    transfer.stopping = &stopping;

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // curl would otherwise add "Expect: 100-continue" to larger bodies.
    headers = curl_slist_append(headers, "Expect:");

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kIdleSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kIdleSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kResourceSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (code == CURLE_ABORTED_BY_CALLBACK)
        return {SseSession::kErrorDomain, SseSession::kErrorCancelled, "cancelled"};
    if (code != CURLE_OK)
        return {SseSession::kErrorDomain, code,
                errorText[0] ? std::string(errorText) : curl_easy_strerror(code)};
    if (!isSuccess(transfer.status))
        return {SseSession::kErrorDomain, transfer.status,
                "Request failed: HTTP status " + std::to_string(transfer.status)};
    // A clean end also ends a last line that had no line break.
    if (auto last = transfer.splitter.finish()) onLines({*last});
    return {};
}

}  // namespace

SseSession::~SseSession() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        workers.swap(workers_);
    }
    // Joined outside the lock: an end handler may still start a request, which is refused.
    for (auto& worker : workers)
        if (worker.thread.joinable()) worker.thread.join();
}

void SseSession::start(Request request, LinesHandler onLines, EndHandler onEnd) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        onEnd({kErrorDomain, kErrorCancelled, "cancelled"});
        return;
    }
    reapFinished();
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([this, &worker, request = std::move(request),
                                 onLines = std::move(onLines), onEnd = std::move(onEnd)] {
        const QANError error = run(request, onLines, stopping_);
        onEnd(error);
        worker.done = true;
    });
}

void SseSession::reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}
