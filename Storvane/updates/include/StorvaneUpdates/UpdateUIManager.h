#pragma once
// The store's update window as others ask it: whether an update window is in progress, and
// user-visible update checks.
//
//   if (UpdateUIManager::sharedManager().currentUIPhase() != 0) return;   // busy updating
//   UpdateUIManager::sharedManager().checkForUpdate("远端建议升级应用");
//
// The update window comes with the updates subsystem; until then no phase is ever in progress
// and a check request is logged. Any thread may call.

#include <atomic>
#include <cstdint>
#include <string>

class UpdateUIManager {
  public:
    static UpdateUIManager& sharedManager();

    // 0 when no update window is in progress.
    int64_t currentUIPhase() const { return phase_.load(); }
    void setCurrentUIPhase(int64_t phase) { phase_.store(phase); }
    void checkForUpdate(const std::string& source);
    void setSkipShowUpdateWindow(bool skip) { skipShowUpdateWindow_ = skip; }
    bool skipShowUpdateWindow() const { return skipShowUpdateWindow_.load(); }
    void setEnableCancel(bool enable) { enableCancel_ = enable; }
    bool enableCancel() const { return enableCancel_.load(); }
    void reportCheckForUpdateButtonClicked(const std::string& source, bool isRetried);
    // Back to the start values (fixtures reset what they change).
    void reset();

  private:
    std::atomic<int64_t> phase_{0};
    std::atomic<bool> skipShowUpdateWindow_{false};
    std::atomic<bool> enableCancel_{true};
};
