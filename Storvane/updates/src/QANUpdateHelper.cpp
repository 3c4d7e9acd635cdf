#include "StorvaneUpdates/QANUpdateHelper.h"

#include "QANMacLog/QANMacLogC.h"
#include "StorvaneUpdates/UpdateChecker.h"

QANUpdateHelper& QANUpdateHelper::sharedInstance() {
    static QANUpdateHelper helper;
    return helper;
}

QANUpdateHelper::QANUpdateHelper(UpdateChecker* checker)
    : checker_(checker ? *checker : UpdateChecker::sharedInstance()) {}

bool QANUpdateHelper::canUpdateDirectly() const {
    return checker_.isMarketReadyToInstall() || checker_.isApkEngineReadyToInstall() ||
           checker_.isExeEngineReadyToInstall();
}

bool QANUpdateHelper::needQuitEngineToUpdate() const {
    return checker_.isApkEngineReadyToInstall() || checker_.isExeEngineReadyToInstall();
}

void QANUpdateHelper::handleQuitEngineToExit(std::function<void(bool)> callback) {
    QANMacLogC_Logf(2, "QANUpdateHelper", __FILE__, __func__, __LINE__,
                    "handleQuitEngineToExit: 退出时安装更新尚未提供，允许退出");
    if (callback) callback(true);
}

std::function<void()> QANUpdateHelper::relaunchHandler() const {
    std::lock_guard lock(mutex_);
    return relaunchHandler_;
}

void QANUpdateHelper::setRelaunchHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    relaunchHandler_ = std::move(handler);
}
