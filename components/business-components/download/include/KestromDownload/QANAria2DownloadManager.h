#pragma once
// The store's download engine: creates download tasks, starts and cancels them, and tells
// whether the network is reachable.
//
//   auto& manager = QANAria2DownloadManager::sharedManager();
//   auto task = manager.createDownloadTaskWithURL(url, folder, "game.apk", md5, 0, 2);
//   task->setStatusBlock([](auto task, int64_t status, const auto& error) { ... });
//   manager.startTask(task);
//   manager.cancelTask(task, /*deleteFile=*/true);      // later reports status 10
//
// Each task is one HTTP(S) transfer on a thread of its own into "<file>.part", which becomes
// the file only when complete and, when an MD5 was given, matching it: a reader never sees a
// half-written file. A finished task reports 7, a failed one 9 with the error; a cancelled
// one 10. Status and progress blocks run on the main queue.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KestromDownload/QANAria2Task.h"
#include "qan/dispatch/serial_queue.h"

namespace qan::dispatch {
class Queue;
}

class QANAria2DownloadManager {
  public:
    // Every empty member takes the running program's.
    struct Environment {
        qan::dispatch::Queue* mainQueue = nullptr;
        // Where tasks without a folder go (the store's Caches folder + "Downloads").
        std::filesystem::path defaultFolder;
        std::function<bool()> networkReachable;
    };

    static QANAria2DownloadManager& sharedManager();

    QANAria2DownloadManager();
    explicit QANAria2DownloadManager(Environment environment);
    // Stops every transfer and waits for them.
    ~QANAria2DownloadManager();
    QANAria2DownloadManager(const QANAria2DownloadManager&) = delete;
    QANAria2DownloadManager& operator=(const QANAria2DownloadManager&) = delete;

    // None for an address that is not http(s) or a file name that is not one plain path
    // component. Without a file name the last component of the address's path is taken.
    std::shared_ptr<QANAria2Task> createDownloadTaskWithURL(
        const std::string& url, const std::optional<std::string>& destDir,
        const std::optional<std::string>& fileName, const std::optional<std::string>& md5,
        int64_t visibility, int64_t priority);
    // Starts the transfer unless it runs already.
    void startTask(const std::shared_ptr<QANAria2Task>& task);
    // Stops the transfer, drops the task, deletes its file when asked, and reports status 10;
    // runs on the engine's own queue.
    void cancelTask(const std::shared_ptr<QANAria2Task>& task, bool deleteFile);
    std::vector<std::shared_ptr<QANAria2Task>> allTasks() const;

    bool networkReachable();
    // Finished and stale downloads are not kept by this engine: only logs.
    void configCleanupManager();

    // One running transfer.
    struct Transfer;

  private:
    void run(const std::shared_ptr<Transfer>& transfer);
    void postStatus(const std::shared_ptr<QANAria2Task>& task, int64_t status,
                    const std::optional<QANError>& error);
    void postProgress(const std::shared_ptr<QANAria2Task>& task);
    void reapFinished();

    Environment env_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<QANAria2Task>> tasks_;
    std::map<std::string, std::shared_ptr<Transfer>> transfers_;
    uint64_t nextId_ = 1;
    qan::dispatch::SerialQueue engineQueue_{"com.qan.aria2.engine"};
};
