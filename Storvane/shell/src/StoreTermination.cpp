#include "StorvaneShell/StoreTermination.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include "AppName.h"
#include "KestromDialogs/QANAlert.h"
#include "KestromEnv/QANSettingsImpl.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneCore/AppUtils.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneEngine/EngineMonitors.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "StorvaneShell/StoreLaunchFlags.h"
#include "StorvaneUpdates/QANUpdateHelper.h"
#include "StorvaneUpdates/UpdateServices.h"
#include "qan/lifecycle/application_lifecycle.h"

namespace {

constexpr const char* kTag = "AppDelegate";

// Written by the signal handler, read by the event loop: one byte per signal.
int gSignalPipe[2] = {-1, -1};

void forwardSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

std::string signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "signal";
    }
}

std::string callStack(int depth) {
    void* frames[StoreTermination::kOriginStackDepth + 1];
    // The first frame is this function.
    const int count = ::backtrace(frames, depth + 1);
    char** symbols = ::backtrace_symbols(frames, count);
    std::string text;
    for (int i = 1; i < count; ++i) {
        if (!text.empty()) text += "\n";
        text += symbols ? symbols[i] : "?";
    }
    std::free(symbols);
    return text;
}

}  // namespace

StoreTermination::StoreTermination() : StoreTermination(Environment{}) {}

StoreTermination::StoreTermination(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.exitEventLoop)
        env_.exitEventLoop = [](int status) { QCoreApplication::exit(status); };
}

StoreTermination::~StoreTermination() {
    if (installed_) AppUtils::setTerminateHandler({});
}

QANMacTessel& StoreTermination::store() {
    return env_.publicStore ? *env_.publicStore : QANMacTessel::publicTessel();
}

bool StoreTermination::openSignalPipe() {
    static const bool opened = [] {
        if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            STORE_LOG_ERROR(kTag, "退出信号管道创建失败: %@", std::strerror(errno));
            return false;
        }
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        return true;
    }();
    return opened;
}

void StoreTermination::installEntryPoints() {
    if (installed_) return;
    installed_ = true;
    if (openSignalPipe()) {
        signalNotifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        connect(signalNotifier_.get(), &QSocketNotifier::activated, this,
                &StoreTermination::onSignalReadable);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::commitDataRequest, this, &StoreTermination::onSessionEnd,
                Qt::DirectConnection);
    }
    AppUtils::setTerminateHandler([this] {
        terminate(AppUtils::isRestart() ? "AppUtils::restartApp (重启)" : "AppUtils 退出请求");
    });
}

void StoreTermination::onSignalReadable() {
    unsigned char byte = 0;
    while (::read(gSignalPipe[0], &byte, 1) == 1) {
        terminate("signal " + signalName(byte) + "(" + std::to_string(byte) + ")");
    }
}

void StoreTermination::onSessionEnd(QSessionManager& manager) {
    if (terminated_) return;
    terminate("桌面会话结束");
    // A refusal keeps the session from ending without the store's consent.
    if (!inProgress_ && !terminated_ && manager.allowsInteraction()) manager.cancel();
}

void StoreTermination::terminate(const std::string& origin) {
    if (terminated_) return;
    if (inProgress_) {
        STORE_LOG_WARN(kTag, "已有退出请求在处理中，忽略: %@", origin.c_str());
        return;
    }
    inProgress_ = true;
    awaitingReply_ = false;
    earlyReply_.reset();
    switch (applicationShouldTerminate(origin)) {
        case TerminateReply::Now:
            finish();
            return;
        case TerminateReply::Cancel:
            inProgress_ = false;
            return;
        case TerminateReply::Later:
            if (earlyReply_) {
                resolve(*earlyReply_);
            } else {
                awaitingReply_ = true;
            }
            return;
    }
}

void StoreTermination::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (!inProgress_ || terminated_) {
        STORE_LOG_WARN(kTag, "没有等待答复的退出请求，忽略答复 %d", shouldTerminate ? 1 : 0);
        return;
    }
    if (!awaitingReply_) {
        // Given while the request is still being asked; acted on once it answers Later.
        earlyReply_ = shouldTerminate;
        return;
    }
    awaitingReply_ = false;
    resolve(shouldTerminate);
}

void StoreTermination::resolve(bool shouldTerminate) {
    if (shouldTerminate) {
        finish();
    } else {
        STORE_LOG_INFO(kTag, "退出请求被取消，继续运行应用");
        inProgress_ = false;
    }
}

void StoreTermination::finish() {
    terminated_ = true;
    applicationWillTerminate();
    qan::lifecycle::ApplicationLifecycle::shared().postWillTerminate();
    if (env_.willTerminate) env_.willTerminate();
    env_.exitEventLoop(0);
}

void StoreTermination::logTerminateOrigin(const std::string& origin) {
    STORE_LOG_INFO(kTag, "[TerminateOrigin] caller=%@ pid=%d", origin.c_str(),
                   static_cast<int>(::getpid()));
    QWidget* key = QApplication::activeWindow();
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    STORE_LOG_INFO(kTag, "[TerminateOrigin] keyWindow=%@(title=%@) isActive=%d",
                   key ? key->metaObject()->className() : "nil",
                   key ? key->windowTitle().toStdString().c_str() : "", active ? 1 : 0);
    STORE_LOG_INFO(kTag, "[TerminateOrigin] stack:\n%@", callStack(kOriginStackDepth).c_str());
}

TerminateReply StoreTermination::applicationShouldTerminate(const std::string& origin) {
    STORE_LOG_INFO(kTag, "applicationShouldTerminate start");
    logTerminateOrigin(origin);

    if (UninstallManager::sharedInstance().isUninstall()) {
        STORE_LOG_INFO(kTag, "用户卸载应用，直接退出");
        notifyStoreWillTerminate();
        return TerminateReply::Now;
    }
    if (AppUtils::isRestart() || AppUtils::skipPopupBlocking() || AppUtils::terminateNow()) {
        STORE_LOG_INFO(kTag, "立即直接退出");
        notifyStoreWillTerminate();
        QANApkStateManager::sharedManager().persistAllToDatabase();
        if (AppUtils::isRestart()) return TerminateReply::Now;
        if (QANUpdateHelper::sharedInstance().canUpdateDirectly()) return TerminateReply::Now;
        QANEngineAutoTerminator::sharedInstance().performTerminationCheckWithTrigger(
            kEngineTerminatorExitTrigger);
        return TerminateReply::Now;
    }
    if (!QANAppConfig::isBackgroundMode() &&
        QANUpdateHelper::sharedInstance().needQuitEngineToUpdate()) {
        QANUpdateHelper::sharedInstance().handleQuitEngineToExit([this](bool mayQuit) {
            if (mayQuit) {
                notifyStoreWillTerminate();
                prepareForExit();
            } else {
                replyToApplicationShouldTerminate(false);
            }
        });
        return TerminateReply::Later;
    }
    if (!QANApkStateManager::sharedManager().hasActiveOrInstallingApk() ||
        showRetentionAlertForExit()) {
        notifyStoreWillTerminate();
        prepareForExit();
        return TerminateReply::Later;
    }
    STORE_LOG_INFO(kTag, "用户取消退出，继续运行应用");
    return TerminateReply::Cancel;
}

bool StoreTermination::showRetentionAlertForExit() {
    const QString name = QString::fromStdString(storeAppName());
    return QANAlert::showConfirmAlertWithStyle(QANAlertStyleWarning,
                                               QStringLiteral("退出%1").arg(name),
                                               QStringLiteral("安装即将完成，请勿退出%1").arg(name),
                                               QStringLiteral("确定退出"), QStringLiteral("取消"));
}

int64_t StoreTermination::terminationReason() {
    if (UninstallManager::sharedInstance().isUninstall()) return kSelfUninstall;
    if (AppUtils::isRestart()) return kRestart;
    if (AppUtils::skipPopupBlocking()) return kWithoutPrompts;
    if (QANAppConfig::isBackgroundMode()) return kBackground;
    return kForeground;
}

void StoreTermination::notifyStoreWillTerminate() {
    QANSettingsImpl::sharedInstance().handleStoreWillTerminateWithReason(terminationReason());
}

void StoreTermination::prepareForExit() {
    QANApkStateManager::sharedManager().persistAllToDatabase();
    QANEngineAutoTerminator::sharedInstance().performTerminationCheckWithTrigger(
        kEngineTerminatorExitTrigger);
    STORE_LOG_INFO(kTag, "applicationShouldTerminate end");
    replyToApplicationShouldTerminate(true);
}

void StoreTermination::applicationWillTerminate() {
    STORE_LOG_INFO(kTag, "applicationWillTerminate -- start");
    StoreLaunchFlags::clearLaunchFlag(store());
    STORE_LOG_INFO(kTag, "applicationWillTerminate -- end");
}
