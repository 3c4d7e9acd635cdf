#pragma once
// Events of the upgrade SDK and its software-update framework. Every operation is optional:
// the defaults do nothing, and an answering operation that returns none does not answer (the
// SDK's own default applies). Called on the thread the event arrives on.

#include <functional>
#include <optional>

#include "qan/error/qan_error.h"
#include "upgrade/SUAppcastItem.h"

class LoderoUpgrader;

class LoderoExternalUpgraderDelegate {
  public:
    virtual ~LoderoExternalUpgraderDelegate() = default;

    virtual void didFinishStartWithError(LoderoUpgrader&, const std::optional<QANError>&) {}
    virtual std::optional<bool> mayPerformUpdateCheck(LoderoUpgrader&, SUUpdateCheck, QANError*) {
        return std::nullopt;
    }
    virtual void didFindValidUpdate(LoderoUpgrader&, const SUAppcastItem&) {}
    virtual void willDownloadUpdate(LoderoUpgrader&, const SUAppcastItem&, SUDownloadRequest&) {}
    virtual void didDownloadUpdate(LoderoUpgrader&, const SUAppcastItem&) {}
    virtual void failedToDownloadUpdate(LoderoUpgrader&, const SUAppcastItem&, const QANError&) {}
    virtual void userDidCancelDownload(LoderoUpgrader&) {}
    virtual void willExtractUpdate(LoderoUpgrader&, const SUAppcastItem&) {}
    virtual void didExtractUpdate(LoderoUpgrader&, const SUAppcastItem&) {}
    virtual void willInstallUpdate(LoderoUpgrader&, const SUAppcastItem&) {}
    virtual std::optional<bool> shouldPostponeRelaunchForUpdate(LoderoUpgrader&,
                                                                const SUAppcastItem&,
                                                                std::function<void()>) {
        return std::nullopt;
    }
    virtual void willRelaunchApplication(LoderoUpgrader&) {}
    virtual std::optional<bool> willInstallUpdateOnQuit(LoderoUpgrader&, const SUAppcastItem&,
                                                        std::function<void()>) {
        return std::nullopt;
    }
    virtual void standardUserDriverWillHandleShowingUpdate(LoderoUpgrader&, bool,
                                                           const SUAppcastItem&, int64_t) {}
    virtual void didAbortWithError(LoderoUpgrader&, const QANError&) {}
    virtual void didFinishUpdateCycleForUpdateCheck(LoderoUpgrader&, SUUpdateCheck,
                                                    const std::optional<QANError>&) {}
};
