#pragma once
// The one set-up call each program makes early in its start.
//
//   QANJXDataReportManager::sharedInstance().setupReport(isDebugBuild);
//   QANReportBaseParams base = QANJXDataReportManager::sharedInstance().baseParams();

#include "KestromReport/QANReportBaseParams.h"

class QANJXDataReportManager {
  public:
    static QANJXDataReportManager& sharedInstance();

    // Sets up the reporter with the "QANJX" folder of the store data root and a base-parameter
    // block that builds afresh at each call.
    void setupReport(bool isDebug);
    QANReportBaseParams baseParams();
};
