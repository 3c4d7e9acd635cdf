#pragma once
// One resource download of the SDK carried by the store's download engine: the engine task
// and the path the SDK wants the finished file at.
//
//   auto task = std::make_shared<DeponaDownloadTask>(engineTask, "/res/x.zip", &manager);
//   task->startTaskWithProcessBlock(progress, [](auto engineTask, int64_t status, auto error) {
//       // exactly once: success (no error) or an error of DeponaDownloadErrorDomain
//   });
//   task->cancel();
//
// The engine reports status 7 (complete), 9 (unrecoverable) or 10 (removed) on the main
// queue; other statuses (waits, retries) stay with the engine. A finished file is taken from
// the engine (which then reports 10 for it: that is not a second completion) and moved to the
// target, replacing what stands there and creating its folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

class QANAria2DownloadManager;
class QANAria2Task;

inline constexpr const char* DeponaDownloadErrorDomain = "DeponaDownloadErrorDomain";
inline constexpr int64_t DeponaDownloadErrorInvalidUrl = 0;
inline constexpr int64_t DeponaDownloadErrorFailed = 1;
inline constexpr int64_t DeponaDownloadErrorMoveFailed = 2;
inline constexpr int64_t DeponaDownloadErrorCanceled = 3;
inline constexpr int64_t DeponaDownloadErrorCreateFailed = 4;
inline constexpr int64_t DeponaDownloadErrorTaskGone = 5;

// Every completion of a resource download carries this status code; success is no error.
inline constexpr int64_t DeponaDownloadStatusCode = 200;

class DeponaDownloadTask : public std::enable_shared_from_this<DeponaDownloadTask> {
  public:
    using Progress = std::function<void(int64_t completed, int64_t total)>;
    using Completed = std::function<void(const std::shared_ptr<QANAria2Task>& engineTask,
                                         int64_t statusCode, const std::optional<QANError>& error)>;
    using MoveFile = std::function<bool(const std::string& from, const std::string& to)>;

    // An empty move uses FileUtils::moveFile.
    DeponaDownloadTask(std::shared_ptr<QANAria2Task> task, std::string targetPath,
                       QANAria2DownloadManager& manager, MoveFile moveFile = {});

    const std::shared_ptr<QANAria2Task>& task() const { return task_; }
    const std::string& targetPath() const { return targetPath_; }

    void startTaskWithProcessBlock(Progress progress, Completed completed);
    // Takes the finished file from the engine and moves it to the target.
    void handleTaskDownloadComplete(const std::shared_ptr<QANAria2Task>& task,
                                    const Completed& completed);
    // Removes the task and its file from the engine, which then completes it as cancelled.
    bool cancel();

  private:
    std::shared_ptr<QANAria2Task> task_;
    std::string targetPath_;
    QANAria2DownloadManager& manager_;
    MoveFile moveFile_;
};
