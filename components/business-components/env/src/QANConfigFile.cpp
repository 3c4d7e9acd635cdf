#include "KestromEnv/QANConfigFile.h"

#include "ModelProperties.h"

void QANFileManagerPageName::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(autoOpenFile);
    QAN_PROPERTY(autoRefreshPage);
    QAN_PROPERTY(pageId);
    QAN_PROPERTY(pageName);
}

void QANFileSaveConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(fileSavePath);
    QAN_PROPERTY(supportType);
}

void QANMultipane::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(enable);
    QAN_PROPERTY(orientation);
}

void QANVirtualBtnConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(autoAddVirtualBtn);
    QAN_PROPERTY(autoWheelRevert);
    QAN_PROPERTY(classObject);
    QAN_PROPERTY(clickReset);
    QAN_PROPERTY(distance);
    QAN_PROPERTY(pageId);
    QAN_PROPERTY(residentBtn);
    QAN_PROPERTY(showVBtnDelayTime);
    QAN_PROPERTY(viewName);
}

void QANRomKeyConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(keyEventCode);
    QAN_PROPERTY(type);
    QAN_PROPERTY(viewName);
    QAN_PROPERTY(percentageX);
    QAN_PROPERTY(percentageY);
    QAN_PROPERTY(useInterceptionActionDown);
}

void QANVideoKeyArray::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(activityName);
    QAN_PROPERTY(keyArray);
}

void QANConfigFile::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(command);
    QAN_PROPERTY(enableVirtualButton);
    QAN_PROPERTY(fileManagerPageName);
    QAN_PROPERTY(fileSaveConfig);
    QAN_PROPERTY(hookNvForMiniProgram47);
    QAN_PROPERTY(isBlockBack);
    QAN_PROPERTY(isLoadPFW);
    QAN_PROPERTY(isPortraitScreen);
    QAN_PROPERTY(isUseFakeCamera);
    QAN_PROPERTY(mockNvBlackPage47);
    QAN_PROPERTY(multipane);
    QAN_PROPERTY(virtualBtnConfig);
    QAN_PROPERTY(videoKeyArray);
}
