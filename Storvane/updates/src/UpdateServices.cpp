#include "StorvaneUpdates/UpdateServices.h"

#include "QANLongLink/LongLinkMessages.h"
#include "QANMacLog/QANMacLogC.h"

#define SERVICE_LOG(tag, ...) QANMacLogC_Logf(2, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)

UninstallManager& UninstallManager::sharedInstance() {
    static UninstallManager manager;
    return manager;
}

void UninstallManager::setup() { SERVICE_LOG("UninstallManager", "setup"); }

QANRemotePushManager& QANRemotePushManager::sharedManager() {
    static QANRemotePushManager manager;
    return manager;
}

void QANRemotePushManager::setup() { SERVICE_LOG("QANRemotePushManager", "setup"); }

void QANRemotePushManager::handlePushItemFromIPC(const TaskMessageReponseItem& item) {
    ++handled_;
    SERVICE_LOG("QANRemotePushManager",
                "[远程推送] push handling is not built yet, taskId=%@ businessId=%@ type=%lld",
                item.taskId.value_or("").c_str(), item.businessId.value_or("").c_str(),
                static_cast<long long>(item.type));
}

QANBookingManager& QANBookingManager::sharedManager() {
    static QANBookingManager manager;
    return manager;
}

void QANBookingManager::bootstrap() { SERVICE_LOG("QANBookingManager", "bootstrap"); }

void QANBookingManager::bootstrapFromRemote() {
    SERVICE_LOG("QANBookingManager", "bootstrapFromRemote");
}

QANBookingAutoDownloader& QANBookingAutoDownloader::sharedDownloader() {
    static QANBookingAutoDownloader downloader;
    return downloader;
}

void QANBookingAutoDownloader::bootstrap() { SERVICE_LOG("QANBookingAutoDownloader", "bootstrap"); }

QANBookingLongConnectionAdapter& QANBookingLongConnectionAdapter::sharedAdapter() {
    static QANBookingLongConnectionAdapter adapter;
    return adapter;
}

void QANBookingLongConnectionAdapter::bootstrap() {
    SERVICE_LOG("QANBookingLongConnectionAdapter", "bootstrap");
}

QANRemoteEngineResourceBizLogic& QANRemoteEngineResourceBizLogic::sharedInstance() {
    static QANRemoteEngineResourceBizLogic logic;
    return logic;
}

void QANRemoteEngineResourceBizLogic::handleProcessDisconnected(const std::string& processName) {
    SERVICE_LOG("QANRemoteEngineResourceBizLogic", "handleProcessDisconnected:%@",
                processName.c_str());
}
