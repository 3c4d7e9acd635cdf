#include "KestromDownload/QANLibAria2ServiceFacade.h"

#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/main_loop.h"

QANLibAria2ServiceFacade& QANLibAria2ServiceFacade::sharedService() {
    static QANLibAria2ServiceFacade service;
    return service;
}

void QANLibAria2ServiceFacade::startWithCompletion(Completion completion) {
    const bool wasRunning = running_.exchange(true);
    QANMacLogC_Logf(2, "QANLibAria2ServiceFacade", __FILE__, __func__, __LINE__,
                    "startWithCompletion, already running:%d", wasRunning ? 1 : 0);
    qan::dispatch::mainQueue().async([completion = std::move(completion)] {
        if (completion) completion(true, std::nullopt);
    });
}
