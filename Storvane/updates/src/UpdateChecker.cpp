#include "StorvaneUpdates/UpdateChecker.h"

#include "QANMacLog/QANMacLogC.h"

UpdateChecker& UpdateChecker::sharedInstance() {
    static UpdateChecker checker;
    return checker;
}

void UpdateChecker::startCheckForUpdateInBackgroundTimer() {
    QANMacLogC_Logf(3, "UpdateChecker", __FILE__, __func__, __LINE__, "后台定时更新检查尚未提供");
}

void UpdateChecker::reset() {
    apkEngineResult_ = kNotStarted;
    exeEngineResult_ = kNotStarted;
    marketResult_ = kNotStarted;
    apkEngineReady_ = false;
    exeEngineReady_ = false;
    marketReady_ = false;
}
