#include "KestromDownload/QANAria2Task.h"

#include "QANMacLog/QANMacLogC.h"

QANAria2Task::QANAria2Task(std::string taskId, std::string url, std::string finalFilePath,
                           std::optional<std::string> md5, int64_t visibility, int64_t priority)
    : taskId_(std::move(taskId)),
      url_(std::move(url)),
      finalFilePath_(std::move(finalFilePath)),
      md5_(std::move(md5)),
      visibility_(visibility),
      priority_(priority) {}

std::string QANAria2Task::pkgName() const {
    std::lock_guard lock(mutex_);
    return pkgName_;
}

void QANAria2Task::setPkgName(std::string pkgName) {
    std::lock_guard lock(mutex_);
    pkgName_ = std::move(pkgName);
}

std::string QANAria2Task::statusString() const { return statusString(status()); }

std::string QANAria2Task::statusString(int64_t status) {
    static const char* const kNames[] = {"待下发",   "等待网络",     "等待服务", "重试中",
                                         "未知",     "下载中",       "已暂停",   "已完成",
                                         "网络错误", "不可恢复错误", "已移除"};
    if (status < 0 || status > 10) return "未知";
    return kNames[status];
}

void QANAria2Task::updateStatus(int64_t status, const std::string& reason) {
    status_ = status;
    QANMacLogC_Logf(2, "QANAria2Task", __FILE__, __func__, __LINE__,
                    "updateStatus: task=%@ status=%@ reason=%@", taskId_.c_str(),
                    statusString(status).c_str(), reason.c_str());
}

void QANAria2Task::setProgressBlock(ProgressBlock block) {
    std::lock_guard lock(mutex_);
    progressBlock_ = std::move(block);
}

void QANAria2Task::setStatusBlock(StatusBlock block) {
    std::lock_guard lock(mutex_);
    statusBlock_ = std::move(block);
}

QANAria2Task::ProgressBlock QANAria2Task::progressBlock() const {
    std::lock_guard lock(mutex_);
    return progressBlock_;
}

QANAria2Task::StatusBlock QANAria2Task::statusBlock() const {
    std::lock_guard lock(mutex_);
    return statusBlock_;
}

void QANAria2Task::setProgress(int64_t completed, int64_t total, int64_t speed) {
    completed_ = completed;
    total_ = total;
    speed_ = speed;
}
