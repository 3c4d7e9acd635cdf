#include "StorvaneDownloadButton/QANApkInfoViewModelPool.h"

#include "StoreLog.h"

QANApkInfoViewModelPool& QANApkInfoViewModelPool::sharedPool() {
    static QANApkInfoViewModelPool pool;
    return pool;
}

QANApkInfoViewModelPool::QANApkInfoViewModelPool() {
    STORE_LOG_INFO("QANApkInfoViewModelPool", "view model pool created");
}
