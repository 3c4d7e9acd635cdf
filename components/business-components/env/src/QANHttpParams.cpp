#include "KestromEnv/QANHttpParams.h"

#include "ModelProperties.h"

void QANHttpParams::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(yEnginVersion);
    QAN_PROPERTY(yVmsVersion);
    QAN_PROPERTY(yMarketVersion);
    QAN_PROPERTY(ySystemVersion);
    QAN_PROPERTY(yCpuModel);
    QAN_PROPERTY(ySentu36);
    QAN_PROPERTY(yLocal);
    QAN_PROPERTY(yLoginType);
    QAN_PROPERTY(yLoginOpenid);
    QAN_PROPERTY(yMarketChannel);
    QAN_PROPERTY(yBuildType);
    QAN_PROPERTY(yScreenResolution);
    QAN_PROPERTY(yIdfa);
    QAN_PROPERTY(yInstallSource);
    QAN_PROPERTY(yExpId);
    QAN_PROPERTY(yVia);
    QAN_PROPERTY(yCallType);
    QAN_PROPERTY(yIsForeground);
    QAN_PROPERTY(yCaller);
    QAN_PROPERTY(yPlatform);
    QAN_PROPERTY(yDeviceUuid);
    QAN_PROPERTY(yCpuCoreNumber);
    QAN_PROPERTY(yPhysicalMemory);
    QAN_PROPERTY(yFreeMemorySize);
    QAN_PROPERTY(yPackageType);
    QAN_PROPERTY(yMaxDiskSize);
    QAN_PROPERTY(yFreeDiskSize);
}
