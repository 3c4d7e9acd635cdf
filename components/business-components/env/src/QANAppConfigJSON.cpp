#include "KestromEnv/QANAppConfigJSON.h"

#include "ModelProperties.h"

void QANFeatureConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(isShowKeymapSidebar);
}

void QANConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(items);
}

void QANBreadmenuGrayConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(itemId);
    QAN_PROPERTY(needGray);
}

void QANFunctionConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(breadmenuGrayConfig);
    QAN_PROPERTY(buttonConfigs);
    QAN_PROPERTY(titlebarConfig);
    QAN_PROPERTY(breadmenuConfig);
    QAN_PROPERTY(functionbarConfig);
    QAN_PROPERTY(topbarConfig);
}

void QANAppConfigJSON::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(globalMaxNotificationCount);
    QAN_PROPERTY(resolutionHeight);
    QAN_PROPERTY(dpiConfig);
    QAN_PROPERTY(maximumFrameRate);
    QAN_PROPERTY(zp);
    QAN_PROPERTY(vulkanPerfer);
    QAN_PROPERTY(screenDimension);
    QAN_PROPERTY(mediaMiniWindow);
    QAN_PROPERTY(highRefreshGuideID);
    QAN_PROPERTY(aspectRatio);
    QAN_PROPERTY(permissions);
    QAN_PROPERTY(selectableAspectRatio);
    QAN_PROPERTY(mediaTray);
    QAN_PROPERTY(maxNotificationCount);
    QAN_PROPERTY(resolutionWidth);
    QAN_PROPERTY(functionConfig);
    QAN_PROPERTY(featureConfig);
    QAN_PROPERTY(highRefreshRate);
    QAN_PROPERTY(defaultFrameRate);
    QAN_PROPERTY(useDPIConfig);
    QAN_PROPERTY(rotation);
    QAN_PROPERTY(disableOrientation);
    QAN_PROPERTY(location);
    QAN_PROPERTY(cameraConfig);
    QAN_PROPERTY(autoFullscreen);
    QAN_PROPERTY(supportSplitScreen);
    QAN_PROPERTY(isRightButtonClickDelay);
    QAN_PROPERTY(reportNotification);
    QAN_PROPERTY(enableNvLogin);
    QAN_PROPERTY(enableKxLogin);
    QAN_PROPERTY(defaultPhysicalResolution);
    QAN_PROPERTY(isUseFakeCamera);
    QAN_PROPERTY(isZelkActivated);
    QAN_PROPERTY(pageCacheLimit);
    QAN_PROPERTY(disablePageCache);
}
