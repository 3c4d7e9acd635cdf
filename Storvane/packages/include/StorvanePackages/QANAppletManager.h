#pragma once
// The mini-game applet launcher, created by the store's start-up.
//
//   QANAppletManager::sharedManager();
//
// Launching applets comes with the packages subsystem; until then the manager only exists.

class QANAppletManager {
  public:
    static QANAppletManager& sharedManager();

  private:
    QANAppletManager();
};
