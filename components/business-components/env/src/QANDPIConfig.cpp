#include "KestromEnv/QANDPIConfig.h"

#include "ModelProperties.h"

void QANDPIMap::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(windowsMaxDPI);
    QAN_PROPERTY(aospDPI);
    QAN_PROPERTY(windowsMiniDPI);
}

void QANDPIConfig::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    QAN_PROPERTY(windowsDPIScale);
    QAN_PROPERTY(screenScalingFactor);
    QAN_PROPERTY(dpiMap);
    QAN_PROPERTY(windowsScreenMiniInch);
    QAN_PROPERTY(windowsScreenMaxInch);
    QAN_PROPERTY(aospScale);
}
