#include "QANMacUpdater/CustomSilentMarketUserDriver.h"
#include "updater_log.h"

namespace {
constexpr char kTag[] = "CustomSilentMarketUserDriver";
}

void CustomSilentMarketUserDriver::setDelegate(std::weak_ptr<QANExternalUpgradeDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void CustomSilentMarketUserDriver::showUpdatePermissionRequest(
    std::function<void(bool, bool)> reply) {
    if (reply) reply(true, false);
}

void CustomSilentMarketUserDriver::showUpdateFound(const SUAppcastItem&, int64_t stage,
                                                   std::function<void(SUUserUpdateChoice)> reply) {
    const int64_t choice = action_;
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "showUpdateFound stage:%lld action:%lld",
                static_cast<long long>(stage), static_cast<long long>(choice));
    if (reply) reply(choice);
}

void CustomSilentMarketUserDriver::showReadyToInstallAndRelaunch(
    std::function<void(SUUserUpdateChoice)> reply) {
    std::shared_ptr<QANExternalUpgradeDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    // Without a delegate that takes the block the update waits: nothing is installed unasked.
    if (!delegate) return;
    delegate->showReadyToInstallAndRelaunch([reply] {
        if (reply) reply(kActionInstall);
    });
}

void CustomSilentMarketUserDriver::showInstallingUpdate() {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "showInstallingUpdate");
}

void CustomSilentMarketUserDriver::showUpdateInstalledAndRelaunched(
    bool relaunched, std::function<void()> acknowledgement) {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "showUpdateInstalledAndRelaunched relaunched:%d",
                relaunched ? 1 : 0);
    if (acknowledgement) acknowledgement();
}

void CustomSilentMarketUserDriver::showUpdateNotFound(const QANError& error,
                                                      std::function<void()> acknowledgement) {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "showUpdateNotFound error:%@", error.message.c_str());
    if (acknowledgement) acknowledgement();
}

void CustomSilentMarketUserDriver::showUpdaterError(const QANError& error,
                                                    std::function<void()> acknowledgement) {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "showUpdaterError error:%@", error.message.c_str());
    if (acknowledgement) acknowledgement();
}

void CustomSilentMarketUserDriver::showUserInitiatedUpdateCheck() {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "showUserInitiatedUpdateCheck");
}
