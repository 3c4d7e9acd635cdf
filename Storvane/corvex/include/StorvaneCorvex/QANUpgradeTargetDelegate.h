#pragma once
// What the store hears from the updater of one of its three update targets: the store itself
// ("market"), the Android engine and the Windows engine. MarketUpgradeDelegate,
// EngineUpgradeDelegate and ExeEngineUpgradeDelegate are this class for their target.
//
//   config.engineDelegate = EngineUpgradeDelegate::create();
//   auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
//       "engineUpdateFailed", [](const qan::notify::Notification& n) {
//           auto error = std::any_cast<QANError>(n.object);   // when one is known
//       });
//
// Each callback of the updater is carried over to the main queue (the updater calls on its own
// threads) and turned into local notifications, update reports, the target's flags in
// UpdateChecker and these decisions: a failed download is adopted for automatic retries
// (QANUpdateRetryCoordinator), a cycle that fails with code 1004 clears the framework's cached
// downloads (UpdateCacheHelper), and for the store the framework's install-and-relaunch reply
// goes to the update hub (QANUpdateHelper::relaunchHandler).
//
// Notifications are posted on the default local centre, on the main thread:
// - "<target>UpdateNeedUpdate", "start<Target>Update", "<target>UpdateSucceed": no object, no
//   user info;
// - "<target>UpdaterStartFinished": user info {"success": "1" or "0"};
// - "<target>UpdateFailed": when an error is known, the QANError as the object and user info
//   {"qanUpdateError": its text}; otherwise nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QANMacUpdater/QANExternalUpgradeDelegate.h"
#include "StorvaneCorvex/QANUpdateRetryCoordinator.h"
#include "qan/error/qan_error.h"

class QANClientUpdateReporter;
class QANUpdateHelper;
class UpdateChecker;

namespace qan::dispatch {
class Queue;
}
namespace qan::notify {
class NotificationCenter;
}

enum class QANUpgradeTargetKind { Market, ApkEngine, ExeEngine };

class QANUpgradeTargetDelegate : public QANExternalUpgradeDelegate,
                                 public std::enable_shared_from_this<QANUpgradeTargetDelegate> {
  public:
    // What a delegate stands on; every empty member takes the running program's.
    struct Environment {
        qan::notify::NotificationCenter* center = nullptr;
        UpdateChecker* checker = nullptr;
        QANUpdateHelper* updateHelper = nullptr;
        QANClientUpdateReporter* reporter = nullptr;
        // Whether the target's program runs (the store always does).
        std::function<bool()> targetRunning;
        // The target's current updater, asked when a retry starts.
        QANUpdateRetryCoordinator::UpdaterProvider updaterProvider;
        QANUpdateRetryCoordinator::Scheduler retryScheduler;
        std::function<void(const std::string& bundleId)> removeUpdateCaches;
        // Where the callbacks run: the main queue.
        qan::dispatch::Queue* queue = nullptr;
    };

    // Per-target names and texts.
    struct Target;

    ~QANUpgradeTargetDelegate() override;

    QANUpgradeTargetKind kind() const;
    const std::shared_ptr<QANUpdateRetryCoordinator>& retryCoordinator() const {
        return retryCoordinator_;
    }

    // Reports the failed cycle with the error (the target's default failure error when none)
    // and posts the failure notification.
    void notifyUpdateFailedWithError(const std::optional<QANError>& error);
    void postUpdateFailedNotificationWithError(const std::optional<QANError>& error);

    // QANExternalUpgradeDelegate
    void didFinishStartWithError(QANUpdater& updater,
                                 const std::optional<QANError>& error) override;
    void didFindValidUpdate(QANUpdater& updater, const QANAppcastItem& item) override;
    void willDownloadUpdate(QANUpdater& updater, const QANAppcastItem& item,
                            SUDownloadRequest& request) override;
    void didDownloadUpdate(QANUpdater& updater, const QANAppcastItem& item) override;
    void failedToDownloadUpdate(QANUpdater& updater, const QANAppcastItem& item,
                                const QANError& error) override;
    void willExtractUpdate(QANUpdater& updater, const QANAppcastItem& item) override;
    void didExtractUpdate(QANUpdater& updater, const QANAppcastItem& item) override;
    void willInstallUpdate(QANUpdater& updater, const QANAppcastItem& item) override;
    // Always NO: an install on quit is neither taken over nor delayed.
    std::optional<bool> willInstallUpdateOnQuit(QANUpdater& updater, const QANAppcastItem& item,
                                                std::function<void()> install) override;
    void didAbortWithError(QANUpdater& updater, const QANError& error) override;
    void didFinishUpdateCycleForUpdateCheck(QANUpdater& updater, uint64_t kind,
                                            const std::optional<QANError>& error) override;
    bool showReadyToInstallAndRelaunch(std::function<void()> reply) override;

  protected:
    QANUpgradeTargetDelegate(const Target& target, Environment environment);
    // Makes the coordinator, which needs the delegate shared.
    static void finishCreation(const std::shared_ptr<QANUpgradeTargetDelegate>& delegate);

  private:
    void onMain(std::function<void(QANUpgradeTargetDelegate&)> work);
    void handleStart(const std::optional<QANError>& error);
    void handleFoundOrWillDownload(bool willDownload);
    void handleDownloadFailure(const QANError& error);
    void handleReadyToInstall(std::function<void()> reply);
    void handleCycleEnd(int64_t userAction, uint64_t kind, const std::optional<QANError>& error);
    void finishFailedCycle(const QANError& error);
    void finishGoodCycle();
    void markReadyIfRunning();
    void reportCycleFinished(int64_t code, const std::string& message);
    void post(const char* name);

    const Target& target_;
    Environment env_;
    std::shared_ptr<QANUpdateRetryCoordinator> retryCoordinator_;
};
