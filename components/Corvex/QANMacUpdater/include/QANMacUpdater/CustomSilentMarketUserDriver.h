#pragma once
// Answers the software-update framework's user-interface requests without any window: a found
// update is installed (action 1) or skipped (action 0).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "QANMacUpdater/QANExternalUpgradeDelegate.h"
#include "upgrade/SUUserDriver.h"

class CustomSilentMarketUserDriver final : public SUUserDriver {
  public:
    static constexpr int64_t kActionSkip = 0;
    static constexpr int64_t kActionInstall = 1;

    void setDelegate(std::weak_ptr<QANExternalUpgradeDelegate> delegate);
    void setAction(int64_t action) { action_ = action; }
    int64_t action() const { return action_; }

    void showUpdatePermissionRequest(
        std::function<void(bool automaticChecks, bool sendSystemProfile)> reply) override;
    void showUpdateFound(const SUAppcastItem& item, int64_t stage,
                         std::function<void(SUUserUpdateChoice)> reply) override;
    void showReadyToInstallAndRelaunch(std::function<void(SUUserUpdateChoice)> reply) override;
    void showInstallingUpdate() override;
    void showUpdateInstalledAndRelaunched(bool relaunched,
                                          std::function<void()> acknowledgement) override;
    void showUpdateNotFound(const QANError& error, std::function<void()> acknowledgement) override;
    void showUpdaterError(const QANError& error, std::function<void()> acknowledgement) override;
    void showUserInitiatedUpdateCheck() override;

  private:
    std::atomic<int64_t> action_{kActionInstall};
    std::mutex mutex_;
    std::weak_ptr<QANExternalUpgradeDelegate> delegate_;
};
