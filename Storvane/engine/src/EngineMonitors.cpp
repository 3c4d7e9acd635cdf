#include "StorvaneEngine/EngineMonitors.h"

#include "StoreLog.h"

QANEngineTerminateMonitor& QANEngineTerminateMonitor::sharedInstance() {
    static QANEngineTerminateMonitor monitor;
    return monitor;
}

void QANEngineTerminateMonitor::startObservingScreenEvents() {
    STORE_LOG_INFO("QANEngineTerminateMonitor", "startObservingScreenEvents");
}

void QANEngineTerminateMonitor::onAppClosed() {
    STORE_LOG_INFO("QANEngineTerminateMonitor", "onAppClosed: the idle timer is not built yet");
}

QANEngineRestartCoordinator& QANEngineRestartCoordinator::sharedInstance() {
    static QANEngineRestartCoordinator coordinator;
    return coordinator;
}

void QANEngineRestartCoordinator::startObserving() {
    STORE_LOG_INFO("QANEngineRestartCoordinator", "startObserving");
}

QANApkEngineGreyRolloutController& QANApkEngineGreyRolloutController::sharedInstance() {
    static QANApkEngineGreyRolloutController controller;
    return controller;
}

void QANApkEngineGreyRolloutController::startObserving() {
    STORE_LOG_INFO("QANApkEngineGreyRolloutController", "startObserving");
}

void QANApkEngineGreyRolloutController::onApkAppClosed() {
    STORE_LOG_INFO("QANApkEngineGreyRolloutController", "onApkAppClosed");
}

QANEngineAutoTerminator& QANEngineAutoTerminator::sharedInstance() {
    static QANEngineAutoTerminator terminator;
    return terminator;
}

void QANEngineAutoTerminator::performTerminationCheckWithTrigger(int trigger) {
    STORE_LOG_INFO("QANEngineAutoTerminator", "performTerminationCheckWithTrigger:%d", trigger);
}
