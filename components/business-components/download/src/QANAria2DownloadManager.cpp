#include "KestromDownload/QANAria2DownloadManager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include <curl/curl.h>

#include "KestromBase/QANFile.h"
#include "KestromDownload/QANAria2BandwidthConfig.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"
#include "qan/reachability/reachability.h"

namespace fs = std::filesystem;

#define DOWNLOAD_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANAria2DownloadManager", __FILE__, __func__, __LINE__, __VA_ARGS__)

struct QANAria2DownloadManager::Transfer {
    std::shared_ptr<QANAria2Task> task;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The last component of the address's path, without query or fragment.
std::string nameFromUrl(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct ProgressState {
    QANAria2DownloadManager::Transfer* transfer;
    std::function<void()> report;
    std::chrono::steady_clock::time_point lastReport;
    std::chrono::steady_clock::time_point started;
};

}  // namespace

QANAria2DownloadManager& QANAria2DownloadManager::sharedManager() {
    static QANAria2DownloadManager manager;
    return manager;
}

QANAria2DownloadManager::QANAria2DownloadManager() : QANAria2DownloadManager(Environment{}) {}

QANAria2DownloadManager::QANAria2DownloadManager(Environment environment)
    : env_(std::move(environment)) {
    if (!env_.mainQueue) env_.mainQueue = &qan::dispatch::mainQueue();
    if (env_.defaultFolder.empty()) {
        env_.defaultFolder = qan::paths::caches("com.velmora.qanmac") / "Downloads";
    }
    if (!env_.networkReachable) {
        env_.networkReachable = [] {
            static const std::unique_ptr<qan::reachability::Reachability> internet =
                qan::reachability::Reachability::forInternetConnection();
            return internet->currentFlags().reachable;
        };
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

QANAria2DownloadManager::~QANAria2DownloadManager() {
    std::map<std::string, std::shared_ptr<Transfer>> transfers;
    {
        std::lock_guard lock(mutex_);
        transfers.swap(transfers_);
    }
    for (auto& [id, transfer] : transfers) transfer->cancelled = true;
    for (auto& [id, transfer] : transfers) {
        if (transfer->thread.joinable()) transfer->thread.join();
    }
}

std::shared_ptr<QANAria2Task> QANAria2DownloadManager::createDownloadTaskWithURL(
    const std::string& url, const std::optional<std::string>& destDir,
    const std::optional<std::string>& fileName, const std::optional<std::string>& md5,
    int64_t visibility, int64_t priority) {
    if (!isHttpUrl(url)) {
        DOWNLOAD_LOG(4, "createDownloadTask: 不支持的下载地址 %@", url.c_str());
        return nullptr;
    }
    std::string name = fileName && !fileName->empty() ? *fileName : nameFromUrl(url);
    if (!isPlainName(name)) {
        DOWNLOAD_LOG(4, "createDownloadTask: 文件名不合法 %@", name.c_str());
        return nullptr;
    }
    reapFinished();
    const fs::path folder = destDir && !destDir->empty() ? fs::path(*destDir) : env_.defaultFolder;
    std::shared_ptr<QANAria2Task> task;
    {
        std::lock_guard lock(mutex_);
        char id[32];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(nextId_++));
        task = std::make_shared<QANAria2Task>(id, url, (folder / name).string(), md5, visibility,
                                              priority);
        tasks_[task->taskId()] = task;
    }
    DOWNLOAD_LOG(2, "createDownloadTask: task=%@ url=%@ file=%@ priority=%ld",
                 task->taskId().c_str(), url.c_str(), task->finalFilePath().c_str(),
                 static_cast<long>(priority));
    return task;
}

void QANAria2DownloadManager::startTask(const std::shared_ptr<QANAria2Task>& task) {
    if (!task) return;
    reapFinished();
    auto transfer = std::make_shared<Transfer>();
    transfer->task = task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.count(task->taskId()) == 0) {
            DOWNLOAD_LOG(3, "startTask: 任务已移除 %@", task->taskId().c_str());
            return;
        }
        if (transfers_.count(task->taskId()) > 0) return;
        task->updateStatus(QANAria2TaskStatusDownloading, "startTask");
        transfers_[task->taskId()] = transfer;
        transfer->thread = std::thread([this, transfer] { run(transfer); });
    }
}

void QANAria2DownloadManager::run(const std::shared_ptr<Transfer>& transfer) {
    const std::shared_ptr<QANAria2Task>& task = transfer->task;
    const fs::path file = task->finalFilePath();
    const fs::path part = file.string() + ".part";
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        task->updateStatus(QANAria2TaskStatusFatalError, "无法写入文件");
        postStatus(task, QANAria2TaskStatusFatalError,
                   QANError{QANAria2DownloadErrorDomain, -1, "cannot write " + part.string()});
        transfer->done = true;
        return;
    }
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    ProgressState progress{
        transfer.get(), [this, task] { postProgress(task); }, {}, std::chrono::steady_clock::now()};
    char message[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl.get(), CURLOPT_URL, task->url().c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, out);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(
        curl.get(), CURLOPT_XFERINFOFUNCTION,
        +[](void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
            auto* state = static_cast<ProgressState*>(data);
            if (state->transfer->cancelled) return 1;
            const auto at = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(at - state->started).count();
            const int64_t speed = seconds > 0 ? static_cast<int64_t>(now / seconds) : 0;
            state->transfer->task->setProgress(now, total, speed);
            if (at - state->lastReport >= std::chrono::milliseconds(100)) {
                state->lastReport = at;
                state->report();
            }
            return 0;
        });
    const CURLcode result = curl_easy_perform(curl.get());
    const bool written = std::fclose(out) == 0;

    if (transfer->cancelled) {
        fs::remove(part, ec);
        transfer->done = true;
        return;
    }
    std::optional<QANError> error;
    if (result != CURLE_OK) {
        error = QANError{QANAria2DownloadErrorDomain, static_cast<int64_t>(result),
                         message[0] ? message : curl_easy_strerror(result)};
    } else if (!written) {
        error = QANError{QANAria2DownloadErrorDomain, -1, "cannot write " + part.string()};
    } else if (task->md5() && !task->md5()->empty()) {
        std::optional<std::string> actual = QANFile::getFileMD5AtPath(part.string());
        if (!actual || *actual != lowered(*task->md5())) {
            error = QANError{QANAria2DownloadErrorDomain, -2,
                             "md5 mismatch: " + actual.value_or("(unreadable)")};
        }
    }
    if (!error) {
        fs::rename(part, file, ec);
        if (ec) error = QANError{QANAria2DownloadErrorDomain, -1, ec.message()};
    }
    if (error) {
        fs::remove(part, ec);
        task->updateStatus(QANAria2TaskStatusFatalError, error->message);
        postStatus(task, QANAria2TaskStatusFatalError, error);
    } else {
        const int64_t size = static_cast<int64_t>(fs::file_size(file, ec));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started)
                .count();
        const int64_t speed = seconds > 0 ? static_cast<int64_t>(size / seconds) : size;
        task->setProgress(size, size, speed);
        QANAria2BandwidthConfig::sharedManager().recordDownloadSpeed(static_cast<uint64_t>(speed));
        postProgress(task);
        task->updateStatus(QANAria2TaskStatusComplete, "下载完成");
        postStatus(task, QANAria2TaskStatusComplete, std::nullopt);
    }
    transfer->done = true;
}

void QANAria2DownloadManager::cancelTask(const std::shared_ptr<QANAria2Task>& task,
                                         bool deleteFile) {
    if (!task) return;
    engineQueue_.async([this, task, deleteFile] {
        std::shared_ptr<Transfer> transfer;
        {
            std::lock_guard lock(mutex_);
            if (auto found = transfers_.find(task->taskId()); found != transfers_.end()) {
                transfer = found->second;
                transfers_.erase(found);
            }
            tasks_.erase(task->taskId());
        }
        if (transfer) {
            if (!transfer->done) {
                DOWNLOAD_LOG(2, "cancelTask: 取消未完成的任务 %@", task->taskId().c_str());
            }
            transfer->cancelled = true;
            if (transfer->thread.joinable()) transfer->thread.join();
        }
        if (deleteFile) {
            std::error_code ec;
            fs::remove(task->finalFilePath(), ec);
            fs::remove(task->finalFilePath() + ".part", ec);
        }
        task->updateStatus(QANAria2TaskStatusRemoved, "cancelTask");
        postStatus(task, QANAria2TaskStatusRemoved, std::nullopt);
    });
}

std::vector<std::shared_ptr<QANAria2Task>> QANAria2DownloadManager::allTasks() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<QANAria2Task>> all;
    for (const auto& [id, task] : tasks_) all.push_back(task);
    return all;
}

bool QANAria2DownloadManager::networkReachable() { return env_.networkReachable(); }

void QANAria2DownloadManager::configCleanupManager() {
    DOWNLOAD_LOG(2, "configCleanupManager: 本下载引擎不保留已完成任务，无需清理");
}

void QANAria2DownloadManager::postStatus(const std::shared_ptr<QANAria2Task>& task, int64_t status,
                                         const std::optional<QANError>& error) {
    env_.mainQueue->async([task, status, error] {
        if (auto block = task->statusBlock()) block(task, status, error);
    });
}

void QANAria2DownloadManager::postProgress(const std::shared_ptr<QANAria2Task>& task) {
    env_.mainQueue->async([task] {
        if (auto block = task->progressBlock()) block(task);
    });
}

void QANAria2DownloadManager::reapFinished() {
    std::vector<std::shared_ptr<Transfer>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            if (it->second->done) {
                finished.push_back(it->second);
                it = transfers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& transfer : finished) {
        if (transfer->thread.joinable()) transfer->thread.join();
    }
}
