#pragma once
// What differs between the three update targets: names, notifications, flags, texts.

#include <cstdint>
#include <memory>

#include "StorvaneCorvex/QANUpgradeTargetDelegate.h"

class QANUpdater;

struct QANUpgradeTargetDelegate::Target {
    QANUpgradeTargetKind kind;
    const char* name;  // class name: log tag and coordinator name
    const char* bundleId;
    const char* formatType;  // of the engine reports; empty for the store

    const char* needUpdateNotification;
    const char* startUpdateNotification;
    const char* succeedNotification;
    const char* failedNotification;
    const char* startFinishedNotification;

    int64_t (UpdateChecker::*startResult)() const;
    void (UpdateChecker::*setStartResult)(int64_t);
    void (UpdateChecker::*setReadyToInstall)(bool);

    const char* errorDomain;  // the default failure error
    int64_t errorCode;
    const char* errorMessage;

    const char* retryFoundLog;
    const char* retryDownloadLog;
    const char* readyLog;
    const char* readyReportMessage;
    const char* readyNotRunningLog;
    const char* skipLog;
    const char* goodCycleReportMessage;

    // Defaults of the environment.
    bool (*running)();
    std::shared_ptr<QANUpdater> (*currentUpdater)();
};
