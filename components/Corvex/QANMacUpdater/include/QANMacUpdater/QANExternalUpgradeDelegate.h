#pragma once
// What the caller hears from one target's updater. Every operation is optional: the defaults
// do nothing, and an answering operation that returns none does not answer (the updater's
// default applies). Called on the thread the event arrives on.

#include <cstdint>
#include <functional>
#include <optional>

#include "QANMacUpdater/QANAppcastItem.h"
#include "qan/error/qan_error.h"
#include "upgrade/SUAppcastItem.h"

class QANUpdater;

class QANExternalUpgradeDelegate {
  public:
    virtual ~QANExternalUpgradeDelegate() = default;

    // Kind: 0 user-initiated, 1 background, 2 information only, 3 anything else.
    virtual std::optional<bool> mayPerformUpdateCheck(QANUpdater&, uint64_t, QANError*) {
        return std::nullopt;
    }
    virtual void didFindValidUpdate(QANUpdater&, const QANAppcastItem&) {}
    virtual void willDownloadUpdate(QANUpdater&, const QANAppcastItem&, SUDownloadRequest&) {}
    virtual void didDownloadUpdate(QANUpdater&, const QANAppcastItem&) {}
    virtual void failedToDownloadUpdate(QANUpdater&, const QANAppcastItem&, const QANError&) {}
    virtual void userDidCancelDownload(QANUpdater&) {}
    virtual void willExtractUpdate(QANUpdater&, const QANAppcastItem&) {}
    virtual void didExtractUpdate(QANUpdater&, const QANAppcastItem&) {}
    virtual void willInstallUpdate(QANUpdater&, const QANAppcastItem&) {}
    virtual std::optional<bool> shouldPostponeRelaunchForUpdate(QANUpdater&, const QANAppcastItem&,
                                                                std::function<void()>) {
        return std::nullopt;
    }
    virtual void willRelaunchApplication(QANUpdater&) {}
    virtual std::optional<bool> willInstallUpdateOnQuit(QANUpdater&, const QANAppcastItem&,
                                                        std::function<void()>) {
        return std::nullopt;
    }
    virtual void didAbortWithError(QANUpdater&, const QANError&) {}
    virtual void didFinishUpdateCycleForUpdateCheck(QANUpdater&, uint64_t,
                                                    const std::optional<QANError>&) {}
    virtual void didFinishStartWithError(QANUpdater&, const std::optional<QANError>&) {}
    virtual void standardUserDriverWillHandleShowingUpdate(QANUpdater&, bool, const QANAppcastItem&,
                                                           int64_t) {}
    // Answers true when it takes the block: calling it lets the framework install and relaunch.
    virtual bool showReadyToInstallAndRelaunch(std::function<void()>) { return false; }
};
