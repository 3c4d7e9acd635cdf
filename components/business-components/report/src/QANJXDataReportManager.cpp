#include "KestromReport/QANJXDataReportManager.h"

#include "KestromBase/QANDirectory.h"
#include "KestromReport/QANJXDataReport.h"
#include "KestromReport/QANReportBaseParamsBuilder.h"

QANJXDataReportManager& QANJXDataReportManager::sharedInstance() {
    static QANJXDataReportManager instance;
    return instance;
}

void QANJXDataReportManager::setupReport(bool isDebug) {
    std::string documentPath =
        QANDirectory::getMarketApplicationSupportSubDir("QANJX").value_or("");
    // The manager is never destroyed, so the block may call it at any time.
    QANJXDataReport::sharedInstance().setup(
        isDebug, documentPath,
        [this]() -> std::optional<QANReportBaseParams> { return baseParams(); });
}

QANReportBaseParams QANJXDataReportManager::baseParams() {
    return QANReportBaseParamsBuilder::sharedInstance().build();
}
