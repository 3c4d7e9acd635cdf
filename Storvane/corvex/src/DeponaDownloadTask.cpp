#include "StorvaneCorvex/DeponaDownloadTask.h"

#include "KestromDownload/QANAria2DownloadManager.h"
#include "KestromDownload/QANAria2Task.h"
#include "StoreLog.h"
#include "StorvaneCore/FileUtils.h"
#include "StorvaneCorvex/DeponaDownloader.h"

namespace {

constexpr const char* kTag = "DeponaDownloadTask";

std::string shown(const std::shared_ptr<QANAria2Task>& task) {
    return task ? "<task " + task->taskId() + " " + task->url() + " " + task->statusString() + ">"
                : std::string("(null)");
}

}  // namespace

DeponaDownloadTask::DeponaDownloadTask(std::shared_ptr<QANAria2Task> task, std::string targetPath,
                                       QANAria2DownloadManager& manager, MoveFile moveFile)
    : task_(std::move(task)),
      targetPath_(std::move(targetPath)),
      manager_(manager),
      moveFile_(moveFile ? std::move(moveFile) : MoveFile(FileUtils::moveFile)) {}

void DeponaDownloadTask::startTaskWithProcessBlock(Progress progress, Completed completed) {
    STORE_LOG_INFO(kTag, "startTaskWithPriority. tasInfo:%@", shown(task_).c_str());
    // The engine reports "removed" also after a success, when the finished task is taken from
    // it; only the first end counts.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    Completed finish = [ended, completed = std::move(completed)](
                           const std::shared_ptr<QANAria2Task>& task, int64_t statusCode,
                           const std::optional<QANError>& error) {
        if (!ended->exchange(true) && completed) completed(task, statusCode, error);
    };
    task_->setProgressBlock(
        [progress = std::move(progress)](const std::shared_ptr<QANAria2Task>& t) {
            if (progress) progress(t->completedLength(), t->totalLength());
        });
    std::weak_ptr<DeponaDownloadTask> weak = weak_from_this();
    task_->setStatusBlock([weak, ended, finish](const std::shared_ptr<QANAria2Task>& task,
                                                int64_t status,
                                                const std::optional<QANError>& error) {
        const bool ends = status == QANAria2TaskStatusRemoved ||
                          status == QANAria2TaskStatusFatalError ||
                          status == QANAria2TaskStatusComplete;
        if (ends && *ended) return;
        switch (status) {
            case QANAria2TaskStatusRemoved:
                STORE_LOG_INFO(kTag, "depona resource download task is canceled. task:%@",
                               shown(task).c_str());
                finish(task, DeponaDownloadStatusCode,
                       DeponaDownloader::buildErrorWithCode(DeponaDownloadErrorCanceled,
                                                            "download task is canceled."));
                break;
            case QANAria2TaskStatusFatalError: {
                const std::string engineError = error ? describe(*error) : std::string("(null)");
                STORE_LOG_ERROR(kTag, "depona resource download failed. error:%@ task:%@",
                                engineError.c_str(), shown(task).c_str());
                finish(task, DeponaDownloadStatusCode,
                       DeponaDownloader::buildErrorWithCode(DeponaDownloadErrorFailed,
                                                            error && !error->message.empty()
                                                                ? error->message
                                                                : std::string("download failed.")));
                break;
            }
            case QANAria2TaskStatusComplete:
                if (auto self = weak.lock()) {
                    self->handleTaskDownloadComplete(task, finish);
                } else {
                    finish(task, DeponaDownloadStatusCode,
                           DeponaDownloader::buildErrorWithCode(DeponaDownloadErrorTaskGone,
                                                                "current task is null."));
                }
                break;
            default:
                // Waits, retries and network errors stay with the engine.
                STORE_LOG_INFO(kTag, "depona resource status changed. status: %@ task:%@",
                               task ? task->statusString().c_str() : "(null)", shown(task).c_str());
        }
    });
    manager_.startTask(task_);
}

void DeponaDownloadTask::handleTaskDownloadComplete(const std::shared_ptr<QANAria2Task>& task,
                                                    const Completed& completed) {
    // The engine neither lists nor cleans the finished task any more; its file stays.
    manager_.cancelTask(task, /*deleteFile=*/false);
    const std::string source = task->finalFilePath();
    if (!moveFile_(source, targetPath_)) {
        completed(task, DeponaDownloadStatusCode,
                  DeponaDownloader::buildErrorWithCode(
                      DeponaDownloadErrorMoveFailed,
                      "move failed.sourcePath:" + source + " targetPath:" + targetPath_));
        return;
    }
    STORE_LOG_INFO(kTag, "depona resource download success. task:%@", shown(task).c_str());
    completed(task, DeponaDownloadStatusCode, std::nullopt);
}

bool DeponaDownloadTask::cancel() {
    STORE_LOG_INFO(kTag, "cancel.");
    manager_.cancelTask(task_, /*deleteFile=*/true);
    return true;
}
