#pragma once
// The update state of the store and the two engines as other parts read it: whether each
// updater started, and whether a downloaded update waits to be installed.
//
//   auto& checker = UpdateChecker::sharedInstance();
//   checker.setMarkerUpdaterInitializationResult(UpdateChecker::kStarted);
//   if (checker.isMarketReadyToInstall()) ...
//
// The values are atomic; any thread may read and write them. The periodic update check comes
// with the updates subsystem; until then startCheckForUpdateInBackgroundTimer only logs.

#include <atomic>
#include <cstdint>

class UpdateChecker {
  public:
    // Initialisation results of an updater.
    static constexpr int64_t kNotStarted = 0;
    static constexpr int64_t kStarted = 1;
    static constexpr int64_t kStartFailed = 2;

    static UpdateChecker& sharedInstance();

    int64_t apkEngineUpdaterInitializationResult() const { return apkEngineResult_; }
    void setApkEngineUpdaterInitializationResult(int64_t result) { apkEngineResult_ = result; }
    int64_t exeEngineUpdaterInitializationResult() const { return exeEngineResult_; }
    void setExeEngineUpdaterInitializationResult(int64_t result) { exeEngineResult_ = result; }
    int64_t markerUpdaterInitializationResult() const { return marketResult_; }
    void setMarkerUpdaterInitializationResult(int64_t result) { marketResult_ = result; }

    bool isApkEngineReadyToInstall() const { return apkEngineReady_; }
    void setIsApkEngineReadyToInstall(bool ready) { apkEngineReady_ = ready; }
    bool isExeEngineReadyToInstall() const { return exeEngineReady_; }
    void setIsExeEngineReadyToInstall(bool ready) { exeEngineReady_ = ready; }
    bool isMarketReadyToInstall() const { return marketReady_; }
    void setIsMarketReadyToInstall(bool ready) { marketReady_ = ready; }

    void startCheckForUpdateInBackgroundTimer();
    // Everything back to its start value (fixtures reset what they change).
    void reset();

  private:
    std::atomic<int64_t> apkEngineResult_{kNotStarted};
    std::atomic<int64_t> exeEngineResult_{kNotStarted};
    std::atomic<int64_t> marketResult_{kNotStarted};
    std::atomic<bool> apkEngineReady_{false};
    std::atomic<bool> exeEngineReady_{false};
    std::atomic<bool> marketReady_{false};
};
