#pragma once
// Update tracking of the apps installed in the engines, as the store's start-up and IPC reach
// it.
//
//   QANApkUpdateManager::shared().refreshUpdateStateOnce();          // first call only
//   QANApkUpdateManager::shared().installUpdateAPKWhenDisconnected("com.example.game");
//
// Finding and installing updates comes with the packages subsystem; until then the calls log
// and there is never a silent update running. Any thread may call.

#include <atomic>
#include <string>

class QANApkUpdateManager {
  public:
    static QANApkUpdateManager& shared();

    // Only the first call in a process has an effect.
    void refreshUpdateStateOnce();
    bool hasRefreshed() const { return refreshed_.load(); }
    void installUpdateAPKWhenDisconnected(const std::string& processName);
    void installUpdateApkWhenUserChoose(const std::string& pkgName, bool confirmed);
    void doBackgroundUpdate();
    bool hasActiveSilentUpdateTask() const { return false; }
    void reset() { refreshed_ = false; }

  private:
    std::atomic<bool> refreshed_{false};
};
