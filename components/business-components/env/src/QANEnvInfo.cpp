#include "KestromEnv/QANEnvInfo.h"

#include "KestromEnv/QANEnvInfoCollector.h"
#include "ModelProperties.h"

void QANEnvInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(aboxVersion);
    QAN_PROPERTY(pavlowVersion);
    QAN_PROPERTY(architecture);
    QAN_PROPERTY(architectureMachine);
    QAN_PROPERTY(clientType);
    QAN_PROPERTY(cpuCoreNumber);
    QAN_PROPERTY(cpuModel);
    QAN_PROPERTY(cpuVendor);
    QAN_PROPERTY(graphicsModel);
    QAN_PROPERTY(graphicsVendor);
    QAN_PROPERTY(guid);
    QAN_PROPERTY(hypervState);
    QAN_PROPERTY(imageVersion);
    QAN_PROPERTY(isAutoPreDownload);
    QAN_PROPERTY(isOpenMarket);
    QAN_PROPERTY(isSupportHyperv);
    QAN_PROPERTY(locale);
    QAN_PROPERTY(loginOpenid);
    QAN_PROPERTY(loginType);
    QAN_PROPERTY(mainVersion);
    QAN_PROPERTY(maxDiskSize);
    QAN_PROPERTY(mediaChannel);
    QAN_PROPERTY(oemType);
    QAN_PROPERTY(physicalMemory);
    QAN_PROPERTY(sentu);
    QAN_PROPERTY(region);
    QAN_PROPERTY(systemVersion);
    QAN_PROPERTY(vtState);
    QAN_PROPERTY(qanInstallTime);
    QAN_PROPERTY(qanOpenTime);
    QAN_PROPERTY(platform);
    QAN_PROPERTY(osType);
    QAN_PROPERTY(physicalCpuCoreNumber);
    QAN_PROPERTY(deviceName);
}

nlohmann::json QANEnvInfo::getDefaultInfo() {
    return QANEnvInfoCollector::shared().getDefaultInfo();
}

bool QANEnvInfo::autoPreDownloadEnabled() {
    return QANEnvInfoCollector::shared().autoPreDownloadEnabled();
}

void QANEnvInfo::initializeStaticInfoIfNeeded() {
    QANEnvInfoCollector::shared().initializeStaticInfoIfNeeded();
}

void QANEnvInfo::initializeVersionInfoIfNeeded() {
    QANEnvInfoCollector::shared().initializeVersionInfoIfNeeded();
}
