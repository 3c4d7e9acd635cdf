#pragma once
// The transport of the SDK's resource downloads: every download runs as a silent task of the
// store's download engine, and the finished file is moved to the path the SDK asked for. It
// is the download implementation CorvexManager gives the bundle (CorvexConfig::downloadImpl).
//
//   auto& downloader = DeponaDownloader::sharedInstance();
//   auto task = downloader.downloadWithUrl(url, "/res/x.zip", 1,
//       [](int64_t done, int64_t total) { ... },
//       [](int64_t status, const std::optional<QANError>& error) { ... });   // exactly once
//   if (task) task->cancel();
//   if (auto engineTask = downloader.downloadTaskForKey(url)) speed = engineTask->downloadSpeed();
//
// Completions carry the status code 200; success is no error, failure an error of
// DeponaDownloadErrorDomain: 0 invalid url, 1 download failed, 2 move failed, 3 cancelled, 4
// the engine made no task, 5 the download finished after its task was gone. Each download gets
// a file name of its own in the engine's folder, so two downloads of one address do not share
// a file. Any thread may start a download; completions run on the main queue. Downloads hold
// the downloader weakly: one that is gone completes nothing more.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Depona/DeponaProtocols.h"
#include "StorvaneCorvex/DeponaDownloadTask.h"

class QANAria2DownloadManager;
class QANAria2Task;

class DeponaDownloader : public DeponaDownloadProtocol,
                         public std::enable_shared_from_this<DeponaDownloader> {
  public:
    using Progress = DeponaDownloadTask::Progress;
    using Completed = std::function<void(int64_t statusCode, const std::optional<QANError>& error)>;

    // What the downloader stands on; every empty member takes the running program's.
    struct Environment {
        QANAria2DownloadManager* manager = nullptr;
        std::function<bool()> networkReachable;
        DeponaDownloadTask::MoveFile moveFile;
    };

    static std::shared_ptr<DeponaDownloader> sharedInstance();
    static std::shared_ptr<DeponaDownloader> create();
    static std::shared_ptr<DeponaDownloader> create(Environment environment);

    // None when nothing was started (the completion has then run already).
    std::shared_ptr<DeponaDownloadTask> downloadWithUrl(const std::string& url,
                                                        const std::string& filePath,
                                                        int64_t priority, Progress progress,
                                                        Completed completed);
    // 10 when the internet is reachable in any way, else 0 (the SDK counts 10 and above as
    // Wi-Fi).
    int64_t networkStatus();

    void addDownloadTask(const std::shared_ptr<QANAria2Task>& task, const std::string& key);
    void removeDownloadTask(const std::string& key);
    std::shared_ptr<QANAria2Task> downloadTaskForKey(const std::string& key) const;

    // SDK priority 0 -> 2 (the engine's default), 1 and 2 -> 3 (high), anything else -> 1.
    static int64_t convertTaskPriority(int64_t priority);
    static QANError buildErrorWithCode(int64_t code, const std::optional<std::string>& message);

    bool isDeponaConfigPullFinished() const { return configPullFinished_; }
    void setIsDeponaConfigPullFinished(bool finished) { configPullFinished_ = finished; }

    // DeponaDownloadProtocol: the resource service's own form of the same downloads, by
    // resource id.
    void download(const std::string& taskId, const std::string& url, const std::string& destPath,
                  DeponaDownloadProtocol::Progress progress,
                  DeponaDownloadProtocol::Completion completion) override;
    bool cancelDownload(const std::string& taskId) override;

  private:
    struct ServiceSlot;
    explicit DeponaDownloader(Environment environment);

    Environment env_;
    std::atomic<bool> configPullFinished_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<QANAria2Task>> downloadTasks_;
    // The running downloads the resource service started, by resource id.
    std::map<std::string, std::shared_ptr<ServiceSlot>> serviceTasks_;
};
