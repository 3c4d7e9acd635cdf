#pragma once
// The state behind QANMacHttp. Completions hold the core, so a listener may still be called
// (and the statistics still run) after the client object itself is gone.

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "CompletionBatch.h"
#include "CurlSession.h"
#include "QANMacHttp/QANMacHttp.h"
#include "qan/dispatch/queue.h"

struct QANMacHttp::Core {
    explicit Core(QANMacHttpEnvironment environment, QANMacHttpSettings settings);

    qan::dispatch::Queue& completionQueue() const;

    // The command paths.
    void fail(const std::optional<QANMacHttpTaskInfo>& task, const QANError& error,
              const std::shared_ptr<IQANMacJsonCmdListener>& listener,
              const std::shared_ptr<QANMacJsonCmdRequest>& request);
    void judge(qanmac_http::CurlResult result,
               const std::shared_ptr<IQANMacJsonCmdListener>& listener,
               const std::shared_ptr<QANMacJsonCmdRequest>& request);
    void finishPlain(qanmac_http::CurlResult result,
                     const std::shared_ptr<IQANMacHttpListener>& listener,
                     const std::shared_ptr<QANMacHttpRequest>& request);
    double timeoutFor(const QANMacHttpRequest& request) const;

    // Statistics.
    void report(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                const std::shared_ptr<QANMacJsonCmdResponse>& response,
                const std::optional<QANError>& error,
                const std::optional<QANMacHttpTaskInfo>& task);
    void collectNetworkMetrics(const QANMacHttpTaskMetrics& metrics, uint64_t taskIdentifier);
    int64_t reportRatio(bool success) const;
    bool isHit(int64_t ratio) const;

    // A copy of a field guarded by `mutex`, and its replacement.
    template <class T>
    T read(T Core::*field) const {
        std::lock_guard lock(mutex);
        return this->*field;
    }
    template <class T, class V>
    void write(T Core::*field, V&& value) {
        std::lock_guard lock(mutex);
        this->*field = std::forward<V>(value);
    }

    const QANMacHttpEnvironment env;
    // Every listener call and statistics report goes through here onto completionQueue().
    qanmac_http::CompletionBatch completions;

    mutable std::mutex mutex;  // guards the settings and blocks below
    // Replaced whole, never changed in place: a reader takes the pointer and reads without
    // the lock (and without copying every host and the token).
    std::shared_ptr<const QANMacHttpSettings> settings;
    double defaultTimeout = 30;
    int64_t successReportRatio = 10;
    int64_t failureReportRatio = 1;
    DictionaryBlock commHeaderBlock;
    DictionaryBlock customReportParamsBlock;

    // Commands in flight by task identifier. A mutex, not a queue: an entry is in place before
    // its task is handed to the session, and the session's metrics look-up waits for it.
    std::mutex requestMapMutex;
    std::unordered_map<uint64_t, std::shared_ptr<QANMacJsonCmdRequest>> requestMap;

    // Last: stopped (and its worker joined) before anything above goes away.
    std::unique_ptr<qanmac_http::CurlSession> session;
};
