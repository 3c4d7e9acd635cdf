#include "KestromWindows/QANWKWebViewConfig.h"

#include <QUuid>

QANWKWebViewConfig QANWKWebViewConfig::initWithProcess(const std::string& processName,
                                                       const std::string& windowId) {
    QANWKWebViewConfig config;
    config.processName = processName;
    config.windowId =
        windowId.empty()
            ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString()
            : windowId;
    return config;
}
