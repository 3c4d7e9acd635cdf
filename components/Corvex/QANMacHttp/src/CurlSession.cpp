#include "CurlSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <curl/curl.h>

#include "CurlMetrics.h"
#include "RedirectPolicy.h"

namespace qanmac_http {

namespace {

constexpr long kMaxRedirects = 16;
// Easy handles kept for reuse: setting one up again is cheaper than making a new one.
constexpr size_t kIdleHandles = 64;
constexpr long kMaxConnections = 64;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

double steadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

struct CurlSession::Task {
    CurlTransfer transfer;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    CurlResult result;
    char errorText[CURL_ERROR_SIZE] = {};
    size_t bodyOffset = 0;
    double startedAt = 0;              // steady ms when the first request was handed over
    double addedAt = 0;                // steady ms when the current request was handed over
    std::optional<double> bodySentAt;  // steady ms when the last body byte went to curl
    bool keepOrigin = false;           // it carries credentials: see RedirectPolicy.h
    long redirects = 0;
    bool bodyTooLarge = false;
};

namespace {

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* result = static_cast<CurlResult*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim answer): only the last one counts.
        result->responseHeaders = {};
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        result->responseHeaders.set(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<CurlSession::Task*>(user);
    const size_t bytes = size * count;
    const size_t limit = task->transfer.maxBodyBytes;
    if (limit > 0 && task->result.body.size() + bytes > limit) {
        task->bodyTooLarge = true;
        return 0;  // ends the transfer
    }
    task->result.body.append(data, bytes);
    return bytes;
}

}  // namespace

// Feeds a large body from the transfer, so that the moment it was fully handed over is known.
static size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* task = static_cast<CurlSession::Task*>(user);
    if (!task->transfer.body) return 0;  // a GET has nothing to send
    const std::string& body = *task->transfer.body;
    const size_t n = std::min(size * count, body.size() - task->bodyOffset);
    std::memcpy(buffer, body.data() + task->bodyOffset, n);
    task->bodyOffset += n;
    if (task->bodyOffset == body.size() && !task->bodySentAt) {
        task->bodySentAt = steadyMs();
    }
    return n;
}

// A request on a reused connection that the server had closed is sent again: start over.
static int onSeek(void* user, curl_off_t offset, int origin) {
    auto* task = static_cast<CurlSession::Task*>(user);
    if (origin != SEEK_SET || offset < 0 || !task->transfer.body ||
        static_cast<size_t>(offset) > task->transfer.body->size()) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    task->bodyOffset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

CurlSession::CurlSession(MetricsCallback metricsCallback)
    : metricsCallback_(std::move(metricsCallback)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    // Room for every connection of a full burst of commands, so none is closed and opened
    // again between bursts.
    curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAXCONNECTS, kMaxConnections);
    worker_ = std::thread([this] { work(); });
}

CurlSession::~CurlSession() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    for (void* easy : idle_) curl_easy_cleanup(static_cast<CURL*>(easy));
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlSession::start(CurlTransfer transfer, Completion completion) {
    auto task = std::make_unique<Task>();
    task->transfer = std::move(transfer);
    task->completion = std::move(completion);
    task->result.task.taskIdentifier = task->transfer.taskIdentifier;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            pending_.push_back(std::move(task));
            // An awake worker takes the transfer before it polls again; a sleeping one is
            // woken once per burst of transfers.
            wake = polling_;
            polling_ = false;
        }
    }
    if (task) {  // the session is stopping: end it here, never silently
        task->result.error = QANError{"QANMacHttp_transport", CURLE_ABORTED_BY_CALLBACK,
                                      "the HTTP session has stopped"};
        task->completion(std::move(task->result));
        return;
    }
    if (wake) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlSession::addPending() {
    std::vector<std::unique_ptr<Task>> added;
    {
        std::lock_guard lock(mutex_);
        added.swap(pending_);
    }
    for (auto& task : added) {
        CURL* easy = nullptr;
        if (!idle_.empty()) {
            easy = static_cast<CURL*>(idle_.back());
            idle_.pop_back();
        } else {
            easy = curl_easy_init();
        }
        task->easy = easy;
        task->keepOrigin = carriesCredentials(task->transfer.headers);
        task->startedAt = steadyMs();
        request(*task);
        running_.push_back(std::move(task));
    }
}

// Redirects are followed here rather than by curl, which would hand every header field to
// whatever host a redirect names.
void CurlSession::request(Task& task) {
    CURL* easy = static_cast<CURL*>(task.easy);
    // A handle comes back from earlier transfers. Every option is set again here, for every
    // request, rather than resetting the handle, which would free curl's buffers only for the
    // next transfer to allocate them again.
    const CurlTransfer& t = task.transfer;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &task);
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    // Over HTTP/2 a burst of commands shares one connection instead of opening one each.
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, task.errorText);
    const double elapsedMs = steadyMs() - task.startedAt;
    const double timeoutMs = std::max(t.timeoutSeconds * 1000.0 - elapsedMs, 1.0);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &task.result);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &task);
    // Always this task's: no callback of an earlier transfer can be left behind.
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &task);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeek);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, &task);
    if (t.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        const std::string& body = *t.body;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // A small body goes out in the same write as the headers: no extra round on the wire.
        // Without fields, a large one is fed through onRead.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         body.size() < kInlineBodyLimit ? body.data() : nullptr);
    } else {
        // Drops the fields of an earlier request (curl takes them for a POST), then asks by GET.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_slist_free_all(task.headerList);
    task.headerList = nullptr;
    for (const auto& [name, value] : t.headers.fields()) {
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        task.headerList = curl_slist_append(task.headerList, line.c_str());
    }
    // Small bodies go out at once, without waiting for "100 Continue".
    task.headerList = curl_slist_append(task.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, task.headerList);
    task.bodyOffset = 0;
    task.bodySentAt.reset();
    task.addedAt = steadyMs();
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
}

bool CurlSession::followRedirect(Task& task) {
    CURL* easy = static_cast<CURL*>(task.easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (!isRedirectStatus(status) || !location ||
        !mayFollowRedirect(task.transfer.url, location, task.keepOrigin)) {
        return false;
    }
    if (task.redirects == kMaxRedirects) {
        task.result.error = QANError{"QANMacHttp_transport", CURLE_TOO_MANY_REDIRECTS,
                                     "more than " + std::to_string(kMaxRedirects) + " redirects"};
        return false;
    }
    ++task.redirects;
    task.transfer.url = location;
    // As browsers do: a POST answered with 301, 302 or 303 is asked again with GET.
    if (task.transfer.post && status != 307 && status != 308) {
        task.transfer.post = false;
        task.transfer.body.reset();
    }
    task.result.responseHeaders = {};
    task.result.body.clear();
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    request(task);
    return true;
}

void CurlSession::work() {
    auto* multi = static_cast<CURLM*>(multi_);
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        addPending();
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Task* task = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &task);
            finish(task, message->data.result);
        }
        {
            std::lock_guard lock(mutex_);
            // Transfers handed over meanwhile start now rather than after the poll.
            if (!pending_.empty() || stopping_) continue;
            polling_ = true;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        std::lock_guard lock(mutex_);
        polling_ = false;
    }
    addPending();
    while (!running_.empty()) {
        finish(running_.front().get(), CURLE_ABORTED_BY_CALLBACK);
    }
}

void CurlSession::finish(Task* task, int curlCode) {
    if (curlCode == CURLE_OK && followRedirect(*task)) return;
    CURL* easy = task->easy;
    CurlResult& result = task->result;
    char* effectiveUrl = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    result.task.currentUrl = effectiveUrl ? effectiveUrl : task->transfer.url;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status > 0) result.task.httpStatus = status;
    if (curlCode != CURLE_OK) {
        const std::string text = task->errorText[0] != '\0'
                                     ? std::string(task->errorText)
                                     : curl_easy_strerror(static_cast<CURLcode>(curlCode));
        std::string message = text;
        if (curlCode == CURLE_ABORTED_BY_CALLBACK) {
            message = "the HTTP session has stopped";
        } else if (task->bodyTooLarge) {
            message = "the answer is larger than " + std::to_string(task->transfer.maxBodyBytes) +
                      " bytes";
        }
        result.error = QANError{"QANMacHttp_transport", curlCode, message};
    }

    if (metricsCallback_) {
        metricsCallback_(
            collectMetrics(easy, task->addedAt - task->startedAt, task->addedAt, task->bodySentAt,
                           task->transfer.body && task->transfer.body->size() < kInlineBodyLimit),
            task->transfer.taskIdentifier);
    }

    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    if (idle_.size() < kIdleHandles) {
        idle_.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
    curl_slist_free_all(task->headerList);
    Completion completion = std::move(task->completion);
    CurlResult finished = std::move(task->result);
    std::erase_if(running_, [task](const auto& owned) { return owned.get() == task; });
    completion(std::move(finished));
}

}  // namespace qanmac_http
