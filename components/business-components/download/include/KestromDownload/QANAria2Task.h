#pragma once
// One download of the store's download engine: where it comes from, where it goes, how far it
// is and what state it is in.
//
//   task->setStatusBlock([](const std::shared_ptr<QANAria2Task>& t, int64_t status,
//                           const std::optional<QANError>& error) {
//       if (status == QANAria2TaskStatusComplete) use(t->finalFilePath());
//   });
//
// Status values: 0 waiting to be handed out, 1 waiting for the network, 2 waiting for the
// service, 3 retrying, 4 unknown, 5 downloading, 6 paused, 7 complete, 8 network error, 9
// unrecoverable error, 10 removed. The blocks run on the main queue. Any thread may read the
// fields.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

inline constexpr int64_t QANAria2TaskStatusPending = 0;
inline constexpr int64_t QANAria2TaskStatusDownloading = 5;
inline constexpr int64_t QANAria2TaskStatusPaused = 6;
inline constexpr int64_t QANAria2TaskStatusComplete = 7;
inline constexpr int64_t QANAria2TaskStatusNetworkError = 8;
inline constexpr int64_t QANAria2TaskStatusFatalError = 9;
inline constexpr int64_t QANAria2TaskStatusRemoved = 10;

inline constexpr const char* QANAria2DownloadErrorDomain = "QANAria2DownloadErrorDomain";

class QANAria2Task : public std::enable_shared_from_this<QANAria2Task> {
  public:
    using ProgressBlock = std::function<void(const std::shared_ptr<QANAria2Task>&)>;
    using StatusBlock = std::function<void(const std::shared_ptr<QANAria2Task>&, int64_t status,
                                           const std::optional<QANError>& error)>;

    QANAria2Task(std::string taskId, std::string url, std::string finalFilePath,
                 std::optional<std::string> md5, int64_t visibility, int64_t priority);

    const std::string& taskId() const { return taskId_; }
    const std::string& url() const { return url_; }
    const std::string& finalFilePath() const { return finalFilePath_; }
    const std::optional<std::string>& md5() const { return md5_; }
    int64_t visibility() const { return visibility_; }  // 0 user-visible, 1 silent
    int64_t priority() const { return priority_; }      // 3 high, 2 default

    std::string pkgName() const;
    void setPkgName(std::string pkgName);

    int64_t completedLength() const { return completed_.load(); }
    int64_t totalLength() const { return total_.load(); }
    int64_t downloadSpeed() const { return speed_.load(); }
    int64_t status() const { return status_.load(); }
    // The text of the status ("未知" for values outside the table).
    std::string statusString() const;
    static std::string statusString(int64_t status);

    // Sets the status (6 is paused) and logs the reason; no block runs.
    void updateStatus(int64_t status, const std::string& reason);

    void setProgressBlock(ProgressBlock block);
    void setStatusBlock(StatusBlock block);
    ProgressBlock progressBlock() const;
    StatusBlock statusBlock() const;

    // Progress of the transfer, set by the download engine.
    void setProgress(int64_t completed, int64_t total, int64_t speed);

  private:
    const std::string taskId_;
    const std::string url_;
    const std::string finalFilePath_;
    const std::optional<std::string> md5_;
    const int64_t visibility_;
    const int64_t priority_;
    std::atomic<int64_t> completed_{0};
    std::atomic<int64_t> total_{0};
    std::atomic<int64_t> speed_{0};
    std::atomic<int64_t> status_{QANAria2TaskStatusPending};
    mutable std::mutex mutex_;
    std::string pkgName_;
    ProgressBlock progressBlock_;
    StatusBlock statusBlock_;
};
