#include "QANMacUpdater/QANUpdater.h"
#include "QANMacUpdater/QANUpgradeDelegate.h"
#include "updater_log.h"

namespace {
constexpr char kTag[] = "QANUpgradeDelegate";
}

void QANUpgradeDelegate::setUpgrader(std::weak_ptr<QANUpdater> upgrader) {
    std::lock_guard lock(mutex_);
    upgrader_ = std::move(upgrader);
}

void QANUpgradeDelegate::setExternalDelegate(std::weak_ptr<QANExternalUpgradeDelegate> delegate) {
    std::lock_guard lock(mutex_);
    externalDelegate_ = std::move(delegate);
}

void QANUpgradeDelegate::setOnDidFinishStart(
    std::function<void(const std::optional<QANError>&)> block) {
    std::lock_guard lock(mutex_);
    onDidFinishStart_ = std::move(block);
}

bool QANUpgradeDelegate::forward(
    const std::function<void(QANExternalUpgradeDelegate&, QANUpdater&)>& event) {
    std::shared_ptr<QANExternalUpgradeDelegate> external;
    std::shared_ptr<QANUpdater> upgrader;
    {
        std::lock_guard lock(mutex_);
        external = externalDelegate_.lock();
        upgrader = upgrader_.lock();
    }
    if (!external || !upgrader) return false;
    event(*external, *upgrader);
    return true;
}

void QANUpgradeDelegate::didFinishStartWithError(LoderoUpgrader&,
                                                 const std::optional<QANError>& error) {
    std::function<void(const std::optional<QANError>&)> block;
    {
        std::lock_guard lock(mutex_);
        block = onDidFinishStart_;
    }
    if (block) block(error);
    forward([&](auto& d, auto& u) { d.didFinishStartWithError(u, error); });
}

std::optional<bool> QANUpgradeDelegate::mayPerformUpdateCheck(LoderoUpgrader&, SUUpdateCheck check,
                                                              QANError* error) {
    std::optional<bool> answer;
    forward([&](auto& d, auto& u) {
        answer = d.mayPerformUpdateCheck(u, clampedUpdateCheck(check), error);
    });
    return answer.value_or(true);
}

void QANUpgradeDelegate::didFindValidUpdate(LoderoUpgrader&, const SUAppcastItem& item) {
    std::shared_ptr<QANExternalUpgradeDelegate> external;
    std::shared_ptr<QANUpdater> upgrader;
    {
        std::lock_guard lock(mutex_);
        external = externalDelegate_.lock();
        upgrader = upgrader_.lock();
    }
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "didFindValidUpdate:%p %p",
                static_cast<void*>(external.get()), static_cast<void*>(upgrader.get()));
    forward([&](auto& d, auto& u) { d.didFindValidUpdate(u, QANAppcastItem::from(item)); });
}

void QANUpgradeDelegate::willDownloadUpdate(LoderoUpgrader&, const SUAppcastItem& item,
                                            SUDownloadRequest& request) {
    forward(
        [&](auto& d, auto& u) { d.willDownloadUpdate(u, QANAppcastItem::from(item), request); });
}

void QANUpgradeDelegate::didDownloadUpdate(LoderoUpgrader&, const SUAppcastItem& item) {
    forward([&](auto& d, auto& u) { d.didDownloadUpdate(u, QANAppcastItem::from(item)); });
}

void QANUpgradeDelegate::failedToDownloadUpdate(LoderoUpgrader&, const SUAppcastItem& item,
                                                const QANError& error) {
    forward(
        [&](auto& d, auto& u) { d.failedToDownloadUpdate(u, QANAppcastItem::from(item), error); });
}

void QANUpgradeDelegate::userDidCancelDownload(LoderoUpgrader&) {
    forward([&](auto& d, auto& u) { d.userDidCancelDownload(u); });
}

void QANUpgradeDelegate::willExtractUpdate(LoderoUpgrader&, const SUAppcastItem& item) {
    forward([&](auto& d, auto& u) { d.willExtractUpdate(u, QANAppcastItem::from(item)); });
}

void QANUpgradeDelegate::didExtractUpdate(LoderoUpgrader&, const SUAppcastItem& item) {
    forward([&](auto& d, auto& u) { d.didExtractUpdate(u, QANAppcastItem::from(item)); });
}

void QANUpgradeDelegate::willInstallUpdate(LoderoUpgrader&, const SUAppcastItem& item) {
    forward([&](auto& d, auto& u) { d.willInstallUpdate(u, QANAppcastItem::from(item)); });
}

std::optional<bool> QANUpgradeDelegate::shouldPostponeRelaunchForUpdate(
    LoderoUpgrader&, const SUAppcastItem& item, std::function<void()> resume) {
    std::optional<bool> answer;
    forward([&](auto& d, auto& u) {
        answer = d.shouldPostponeRelaunchForUpdate(u, QANAppcastItem::from(item), resume);
    });
    return answer.value_or(false);
}

void QANUpgradeDelegate::willRelaunchApplication(LoderoUpgrader&) {
    forward([&](auto& d, auto& u) { d.willRelaunchApplication(u); });
}

std::optional<bool> QANUpgradeDelegate::willInstallUpdateOnQuit(LoderoUpgrader&,
                                                                const SUAppcastItem& item,
                                                                std::function<void()> install) {
    std::optional<bool> answer;
    forward([&](auto& d, auto& u) {
        answer = d.willInstallUpdateOnQuit(u, QANAppcastItem::from(item), install);
    });
    return answer.value_or(false);
}

void QANUpgradeDelegate::standardUserDriverWillHandleShowingUpdate(LoderoUpgrader&, bool handle,
                                                                   const SUAppcastItem& item,
                                                                   int64_t stage) {
    forward([&](auto& d, auto& u) {
        d.standardUserDriverWillHandleShowingUpdate(u, handle, QANAppcastItem::from(item), stage);
    });
}

void QANUpgradeDelegate::didAbortWithError(LoderoUpgrader&, const QANError& error) {
    forward([&](auto& d, auto& u) { d.didAbortWithError(u, error); });
}

void QANUpgradeDelegate::didFinishUpdateCycleForUpdateCheck(LoderoUpgrader&, SUUpdateCheck check,
                                                            const std::optional<QANError>& error) {
    forward([&](auto& d, auto& u) {
        d.didFinishUpdateCycleForUpdateCheck(u, clampedUpdateCheck(check), error);
    });
}
