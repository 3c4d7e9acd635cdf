#pragma once
// The watchers the start-up sequence starts once the main window step is done: the engine
// idle terminator, the restart coordinator and the Android engine slot roll-out.
//
//   QANEngineTerminateMonitor::sharedInstance().startObservingScreenEvents();
//   QANEngineTerminateMonitor::sharedInstance().onAppClosed();      // an app's shortcut closed
//
// What each decides comes with the engine management subsystem; until then they log what
// they were told.

class QANEngineTerminateMonitor {
  public:
    static QANEngineTerminateMonitor& sharedInstance();
    void startObservingScreenEvents();
    void onAppClosed();
};

class QANEngineRestartCoordinator {
  public:
    static QANEngineRestartCoordinator& sharedInstance();
    void startObserving();
};

class QANApkEngineGreyRolloutController {
  public:
    static QANApkEngineGreyRolloutController& sharedInstance();
    void startObserving();
    void onApkAppClosed();
};

class QANEngineAutoTerminator {
  public:
    // Triggers: 1 screen lock, 2 idle time-out, 3 store exit, any other an app's exit.
    static QANEngineAutoTerminator& sharedInstance();
    void performTerminationCheckWithTrigger(int trigger);
};
