#include "StorvaneCorvex/QANUpgradeTargetDelegate.h"

#include "QANMacUpdater/QANUpdater.h"
#include "StoreLog.h"
#include "StorvaneCorvex/UpdateCacheHelper.h"
#include "StorvaneUpdates/QANClientUpdateReporter.h"
#include "StorvaneUpdates/QANUpdateHelper.h"
#include "StorvaneUpdates/UpdateChecker.h"
#include "UpgradeTarget.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

// The framework's failure to resume an update it had already downloaded.
constexpr int64_t kResumeDownloadedUpdateFailed = 1004;

std::string described(const std::optional<QANError>& error) {
    return error ? describe(*error) : std::string("(null)");
}

}  // namespace

QANUpgradeTargetDelegate::QANUpgradeTargetDelegate(const Target& target, Environment environment)
    : target_(target), env_(std::move(environment)) {
    if (!env_.center) env_.center = &qan::notify::NotificationCenter::defaultCenter();
    if (!env_.checker) env_.checker = &UpdateChecker::sharedInstance();
    if (!env_.updateHelper) env_.updateHelper = &QANUpdateHelper::sharedInstance();
    if (!env_.reporter) env_.reporter = &QANClientUpdateReporter::sharedInstance();
    if (!env_.targetRunning) env_.targetRunning = target_.running;
    if (!env_.updaterProvider) env_.updaterProvider = target_.currentUpdater;
    if (!env_.removeUpdateCaches) {
        env_.removeUpdateCaches = UpdateCacheHelper::removeUpdateCacheDirectories;
    }
    if (!env_.queue) env_.queue = &qan::dispatch::mainQueue();
}

QANUpgradeTargetDelegate::~QANUpgradeTargetDelegate() = default;

void QANUpgradeTargetDelegate::finishCreation(
    const std::shared_ptr<QANUpgradeTargetDelegate>& delegate) {
    delegate->retryCoordinator_ = QANUpdateRetryCoordinator::create(
        delegate->target_.name, delegate->env_.updaterProvider, delegate->env_.retryScheduler);
    std::weak_ptr<QANUpgradeTargetDelegate> weak = delegate;
    delegate->retryCoordinator_->setOnRetryAborted([weak](const std::optional<QANError>& error) {
        if (auto self = weak.lock()) self->notifyUpdateFailedWithError(error);
    });
}

QANUpgradeTargetKind QANUpgradeTargetDelegate::kind() const { return target_.kind; }

void QANUpgradeTargetDelegate::onMain(std::function<void(QANUpgradeTargetDelegate&)> work) {
    env_.queue->async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void QANUpgradeTargetDelegate::post(const char* name) { env_.center->post(name); }

void QANUpgradeTargetDelegate::postUpdateFailedNotificationWithError(
    const std::optional<QANError>& error) {
    if (!error) {
        env_.center->post(target_.failedNotification);
        return;
    }
    env_.center->post(target_.failedNotification, *error, {{"qanUpdateError", describe(*error)}});
}

void QANUpgradeTargetDelegate::reportCycleFinished(int64_t code, const std::string& message) {
    if (target_.kind == QANUpgradeTargetKind::Market) {
        env_.reporter->reportMarketCheckForUpdateFinishedEvent(code, message);
    } else {
        env_.reporter->reportEngineCheckForUpdateFinishedEvent(code, message, target_.formatType);
    }
}

void QANUpgradeTargetDelegate::notifyUpdateFailedWithError(const std::optional<QANError>& error) {
    const QANError failure =
        error ? *error : QANError{target_.errorDomain, target_.errorCode, target_.errorMessage};
    reportCycleFinished(failure.code, failure.message);
    postUpdateFailedNotificationWithError(failure);
}

// Start.

void QANUpgradeTargetDelegate::didFinishStartWithError(QANUpdater&,
                                                       const std::optional<QANError>& error) {
    onMain([error](QANUpgradeTargetDelegate& self) { self.handleStart(error); });
}

void QANUpgradeTargetDelegate::handleStart(const std::optional<QANError>& error) {
    if ((env_.checker->*target_.startResult)() != UpdateChecker::kNotStarted) return;
    STORE_LOG_INFO(target_.name, "updater:didFinishStartWithError: %@", described(error).c_str());
    (env_.checker->*target_.setStartResult)(error ? UpdateChecker::kStartFailed
                                                  : UpdateChecker::kStarted);
    env_.center->post(target_.startFinishedNotification, {}, {{"success", error ? "0" : "1"}});
}

// Found, download, extraction.

void QANUpgradeTargetDelegate::didFindValidUpdate(QANUpdater&, const QANAppcastItem&) {
    onMain([](QANUpgradeTargetDelegate& self) { self.handleFoundOrWillDownload(false); });
}

void QANUpgradeTargetDelegate::willDownloadUpdate(QANUpdater&, const QANAppcastItem&,
                                                  SUDownloadRequest&) {
    onMain([](QANUpgradeTargetDelegate& self) { self.handleFoundOrWillDownload(true); });
}

void QANUpgradeTargetDelegate::handleFoundOrWillDownload(bool willDownload) {
    if (retryCoordinator_->isRetrying()) {
        STORE_LOG_INFO(target_.name, "%@",
                       willDownload ? target_.retryDownloadLog : target_.retryFoundLog);
        return;
    }
    STORE_LOG_INFO(target_.name, "%@",
                   willDownload ? "updater:willDownloadUpdate" : "updater:didFindValidUpdate");
    post(willDownload ? target_.startUpdateNotification : target_.needUpdateNotification);
    QANClientUpdateReporter& reporter = *env_.reporter;
    switch (target_.kind) {
        case QANUpgradeTargetKind::Market:
            willDownload ? reporter.reportMarketWillDownloadUpdateEvent()
                         : reporter.reportMarketFindValidUpdateEvent();
            break;
        case QANUpgradeTargetKind::ApkEngine:
            willDownload ? reporter.reportEngineWillDownloadUpdateEventWithFormatType("apk")
                         : reporter.reportEngineFindValidUpdateEventWithFormatType("apk");
            break;
        case QANUpgradeTargetKind::ExeEngine:
            break;
    }
}

void QANUpgradeTargetDelegate::didDownloadUpdate(QANUpdater&, const QANAppcastItem&) {
    onMain([](QANUpgradeTargetDelegate& self) {
        STORE_LOG_INFO(self.target_.name, "updater:didDownloadUpdate");
        self.retryCoordinator_->reset();
        if (self.target_.kind == QANUpgradeTargetKind::Market) {
            self.env_.reporter->reportMarketDidDownloadUpdateEvent();
        } else {
            self.env_.reporter->reportEngineDidDownloadUpdateEventWithFormatType(
                self.target_.formatType);
        }
    });
}

void QANUpgradeTargetDelegate::willExtractUpdate(QANUpdater&, const QANAppcastItem&) {
    onMain([](QANUpgradeTargetDelegate& self) {
        switch (self.target_.kind) {
            case QANUpgradeTargetKind::Market:
                STORE_LOG_INFO(self.target_.name, "updater:willExtractUpdate");
                self.env_.reporter->reportMarketWillExtractUpdateEvent();
                break;
            case QANUpgradeTargetKind::ApkEngine:
                STORE_LOG_INFO(self.target_.name, "updater:willExtractUpdate");
                self.env_.reporter->reportEngineWillExtractUpdateEventWithFormatType("apk");
                break;
            case QANUpgradeTargetKind::ExeEngine:
                STORE_LOG_INFO(self.target_.name, "即将解压EXE引擎更新");
                break;
        }
    });
}

void QANUpgradeTargetDelegate::didExtractUpdate(QANUpdater&, const QANAppcastItem&) {
    onMain([](QANUpgradeTargetDelegate& self) {
        switch (self.target_.kind) {
            case QANUpgradeTargetKind::Market:
                STORE_LOG_INFO(self.target_.name, "updater:didExtractUpdate");
                self.env_.reporter->reportMarketDidExtractUpdateEvent();
                break;
            case QANUpgradeTargetKind::ApkEngine:
                STORE_LOG_INFO(self.target_.name, "updater:didExtractUpdate");
                self.env_.reporter->reportEngineDidExtractUpdateEventWithFormatType("apk");
                break;
            case QANUpgradeTargetKind::ExeEngine:
                STORE_LOG_INFO(self.target_.name, "EXE引擎更新解压完成");
                break;
        }
    });
}

// Download failure.

void QANUpgradeTargetDelegate::failedToDownloadUpdate(QANUpdater&, const QANAppcastItem&,
                                                      const QANError& error) {
    onMain([error](QANUpgradeTargetDelegate& self) { self.handleDownloadFailure(error); });
}

void QANUpgradeTargetDelegate::handleDownloadFailure(const QANError& error) {
    const std::string shown = describe(error);
    switch (target_.kind) {
        case QANUpgradeTargetKind::Market:
            STORE_LOG_ERROR(target_.name, "updater:failedToDownloadUpdate error:%@", shown.c_str());
            env_.reporter->reportMarketFailedToDownloadUpdateEvent(error.code, error.message);
            break;
        case QANUpgradeTargetKind::ApkEngine:
            env_.reporter->reportEngineFailedToDownloadUpdateEvent(error.code, error.message,
                                                                   "apk");
            STORE_LOG_WARN(target_.name, "updater:failedToDownloadUpdate error:%@", shown.c_str());
            break;
        case QANUpgradeTargetKind::ExeEngine:
            STORE_LOG_ERROR(target_.name, "EXE引擎更新下载失败: %@", shown.c_str());
            break;
    }
    if (!retryCoordinator_->takeOverDownloadFailure(error)) {
        postUpdateFailedNotificationWithError(error);
    }
}

// Install.

bool QANUpgradeTargetDelegate::showReadyToInstallAndRelaunch(std::function<void()> reply) {
    onMain([reply = std::move(reply)](QANUpgradeTargetDelegate& self) {
        self.handleReadyToInstall(reply);
    });
    return target_.kind == QANUpgradeTargetKind::Market;
}

void QANUpgradeTargetDelegate::handleReadyToInstall(std::function<void()> reply) {
    if (target_.kind == QANUpgradeTargetKind::Market) {
        STORE_LOG_INFO(target_.name, "%@", target_.readyLog);
        (env_.checker->*target_.setReadyToInstall)(true);
        reportCycleFinished(0, target_.readyReportMessage);
        post(target_.succeedNotification);
        env_.updateHelper->setRelaunchHandler(std::move(reply));
        return;
    }
    // An engine update waits for the engine's next start; the reply is not used.
    STORE_LOG_WARN(target_.name, "%@", target_.readyLog);
    reportCycleFinished(0, target_.readyReportMessage);
    post(target_.succeedNotification);
    markReadyIfRunning();
}

void QANUpgradeTargetDelegate::markReadyIfRunning() {
    if (env_.targetRunning()) {
        (env_.checker->*target_.setReadyToInstall)(true);
    } else {
        STORE_LOG_INFO(target_.name, "%@", target_.readyNotRunningLog);
    }
}

void QANUpgradeTargetDelegate::willInstallUpdate(QANUpdater&, const QANAppcastItem&) {
    onMain([](QANUpgradeTargetDelegate& self) {
        STORE_LOG_INFO(self.target_.name, "updater:willInstallUpdate");
    });
}

std::optional<bool> QANUpgradeTargetDelegate::willInstallUpdateOnQuit(QANUpdater&,
                                                                      const QANAppcastItem&,
                                                                      std::function<void()>) {
    onMain([](QANUpgradeTargetDelegate& self) {
        STORE_LOG_INFO(self.target_.name, "updater:willInstallUpdateOnQuit");
    });
    return false;
}

void QANUpgradeTargetDelegate::didAbortWithError(QANUpdater&, const QANError& error) {
    onMain([error](QANUpgradeTargetDelegate& self) {
        STORE_LOG_INFO(self.target_.name, "updater:didAbortWithError:%@", describe(error).c_str());
    });
}

// End of a cycle.

void QANUpgradeTargetDelegate::didFinishUpdateCycleForUpdateCheck(
    QANUpdater& updater, uint64_t kind, const std::optional<QANError>& error) {
    const int64_t action = updater.getUserAction();
    onMain([action, kind, error](QANUpgradeTargetDelegate& self) {
        self.handleCycleEnd(action, kind, error);
    });
}

void QANUpgradeTargetDelegate::handleCycleEnd(int64_t userAction, uint64_t kind,
                                              const std::optional<QANError>& error) {
    const std::string shown = described(error);
    const bool market = target_.kind == QANUpgradeTargetKind::Market;
    if (market) {
        STORE_LOG_INFO(target_.name, "didFinishUpdateCycleForUpdateCheck.error:%@ check:%d",
                       shown.c_str(), static_cast<int>(kind));
    }
    if (userAction == 0) {
        STORE_LOG_INFO(target_.name, "%@", target_.skipLog);
        retryCoordinator_->abortRetryIfNeeded();
        return;
    }
    if (target_.kind == QANUpgradeTargetKind::ApkEngine) {
        STORE_LOG_INFO(target_.name, "didFinishUpdateCycleForUpdateCheck.error:%@ check:%d",
                       shown.c_str(), static_cast<int>(kind));
    } else if (target_.kind == QANUpgradeTargetKind::ExeEngine) {
        STORE_LOG_INFO(target_.name, "EXE引擎更新周期结束 error:%@ check:%d", shown.c_str(),
                       static_cast<int>(kind));
    }
    // Only checks for updates and background checks count; an information-only probe does not.
    if (kind > 1) {
        retryCoordinator_->abortRetryIfNeeded();
        return;
    }
    if (error) {
        if (retryCoordinator_->scheduleRetryIfNeededForError(error)) return;
        finishFailedCycle(*error);
        return;
    }
    retryCoordinator_->reset();
    finishGoodCycle();
}

void QANUpgradeTargetDelegate::finishFailedCycle(const QANError& error) {
    const bool clearCaches = error.code == kResumeDownloadedUpdateFailed;
    if (target_.kind == QANUpgradeTargetKind::Market) {
        postUpdateFailedNotificationWithError(error);
        if (clearCaches) env_.removeUpdateCaches(target_.bundleId);
        reportCycleFinished(error.code, error.message);
        return;
    }
    if (target_.kind == QANUpgradeTargetKind::ExeEngine) {
        STORE_LOG_ERROR(target_.name, "EXE引擎更新失败: %@", describe(error).c_str());
    }
    reportCycleFinished(error.code, error.message);
    postUpdateFailedNotificationWithError(error);
    if (clearCaches) env_.removeUpdateCaches(target_.bundleId);
}

void QANUpgradeTargetDelegate::finishGoodCycle() {
    if (target_.kind == QANUpgradeTargetKind::Market) {
        post(target_.succeedNotification);
        (env_.checker->*target_.setReadyToInstall)(true);
        reportCycleFinished(0, target_.goodCycleReportMessage);
        return;
    }
    if (target_.kind == QANUpgradeTargetKind::ExeEngine) {
        STORE_LOG_INFO(target_.name, "EXE引擎更新周期正常结束");
    }
    reportCycleFinished(0, target_.goodCycleReportMessage);
    post(target_.succeedNotification);
    markReadyIfRunning();
}
