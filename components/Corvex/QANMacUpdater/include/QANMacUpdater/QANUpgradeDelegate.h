#pragma once
// Carries the upgrade SDK's events to a target's external delegate, with the facade's own
// records: the target's updater, QANAppcastItem and the clamped update-check kind.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "QANMacUpdater/QANExternalUpgradeDelegate.h"
#include "upgrade/LoderoExternalUpgraderDelegate.h"

class QANUpdater;

class QANUpgradeDelegate final : public LoderoExternalUpgraderDelegate {
  public:
    // 0, 1 and 2 pass unchanged; anything else becomes 3.
    static uint64_t clampedUpdateCheck(SUUpdateCheck check) { return check <= 2 ? check : 3; }

    void setUpgrader(std::weak_ptr<QANUpdater> upgrader);
    void setExternalDelegate(std::weak_ptr<QANExternalUpgradeDelegate> delegate);
    void setOnDidFinishStart(std::function<void(const std::optional<QANError>&)> block);

    void didFinishStartWithError(LoderoUpgrader&, const std::optional<QANError>& error) override;
    std::optional<bool> mayPerformUpdateCheck(LoderoUpgrader&, SUUpdateCheck check,
                                              QANError* error) override;
    void didFindValidUpdate(LoderoUpgrader&, const SUAppcastItem& item) override;
    void willDownloadUpdate(LoderoUpgrader&, const SUAppcastItem& item,
                            SUDownloadRequest& request) override;
    void didDownloadUpdate(LoderoUpgrader&, const SUAppcastItem& item) override;
    void failedToDownloadUpdate(LoderoUpgrader&, const SUAppcastItem& item,
                                const QANError& error) override;
    void userDidCancelDownload(LoderoUpgrader&) override;
    void willExtractUpdate(LoderoUpgrader&, const SUAppcastItem& item) override;
    void didExtractUpdate(LoderoUpgrader&, const SUAppcastItem& item) override;
    void willInstallUpdate(LoderoUpgrader&, const SUAppcastItem& item) override;
    std::optional<bool> shouldPostponeRelaunchForUpdate(LoderoUpgrader&, const SUAppcastItem& item,
                                                        std::function<void()> resume) override;
    void willRelaunchApplication(LoderoUpgrader&) override;
    std::optional<bool> willInstallUpdateOnQuit(LoderoUpgrader&, const SUAppcastItem& item,
                                                std::function<void()> install) override;
    void standardUserDriverWillHandleShowingUpdate(LoderoUpgrader&, bool handle,
                                                   const SUAppcastItem& item,
                                                   int64_t stage) override;
    void didAbortWithError(LoderoUpgrader&, const QANError& error) override;
    void didFinishUpdateCycleForUpdateCheck(LoderoUpgrader&, SUUpdateCheck check,
                                            const std::optional<QANError>& error) override;

  private:
    // Calls `event` with the external delegate and the updater when both are still there.
    bool forward(const std::function<void(QANExternalUpgradeDelegate&, QANUpdater&)>& event);

    std::mutex mutex_;
    std::weak_ptr<QANUpdater> upgrader_;
    std::weak_ptr<QANExternalUpgradeDelegate> externalDelegate_;
    std::function<void(const std::optional<QANError>&)> onDidFinishStart_;
};
