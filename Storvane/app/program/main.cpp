// Storvane, the store program.
//
//   Storvane [--runBackground] [URL or file ...]
//   Storvane --context-menu-extension-status      one JSON line about the file-manager extension
//
// A start of a bundle that already runs hands its URLs (or a reopen) to the running store and
// exits 0. A start from outside the applications folder installs the bundle there, starts the
// installed copy and exits. Otherwise the store starts: without a display it runs offscreen.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include <QApplication>

#include "KestromDialogs/QANAlert.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "QtStoreAlerts.h"
#include "StorvaneApp/AppDelegate.h"
#include "StorvaneApp/ContextMenuExtensionStatus.h"
#include "StorvaneApp/InstallLog.h"
#include "StorvaneApp/LaunchRequest.h"
#include "StorvaneApp/QANInstallationChecker.h"
#include "StorvaneApp/StoreHandOff.h"
#include "StorvaneApp/StorePresentation.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneShell/DockUtils.h"
#include "StorvaneShell/QtStoreShell.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/ui/alert.h"
#include "qan/ui/main_queue.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStatusQuery = "--context-menu-extension-status";

// The bundle this program runs from, or its executable when it runs outside one.
fs::path runningBundle() {
    const fs::path bundle = QANMainBundle::main().bundlePath();
    if (!bundle.empty()) return bundle;
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

// Every facade names its folders and headers after the running bundle.
void setProcessIdentity() {
    const QANMainBundle& bundle = QANMainBundle::main();
    if (bundle.bundlePath().empty()) return;
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = bundle.bundleIdentifier().value_or("");
    identity.shortVersion = bundle.stringForInfoKey("CFBundleShortVersionString").value_or("");
    identity.buildNumber = bundle.stringForInfoKey("CFBundleVersion").value_or("");
    identity.resourcesPath = bundle.resourcesPath();
    std::string error;
    if (!qan::lifecycle::ProcessIdentity::set(identity, &error)) {
        installLog("bundle identity refused: %s", error.c_str());
    }
}

void useOffscreenWithoutDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::unsetenv("MTL_HUD_ENABLED");
    // The status query presents nothing at all: no window, no taskbar entry, no display.
    if (argc == 2 && std::strcmp(argv[1], kStatusQuery) == 0) {
        const std::string answer =
            ContextMenuExtensionStatus::query(QANMainBundle::main().bundlePath());
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fflush(stdout);
        return 0;
    }

    std::error_code ec;
    const LaunchRequest request = LaunchRequest::fromArguments(argc, argv, fs::current_path(ec));
    StoreHandOff::Claim claim = StoreHandOff::claimOrHandOff(runningBundle(), request);
    if (claim.handedOff) return 0;
    if (!claim.server) installLog("没有接管其他启动的通道: %s", claim.error.c_str());

    useOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    qan::ui::bindMainQueueToQt();
    // Offscreen nobody could answer a question: it is logged and answered with its cancelling
    // button instead of waiting for ever.
    if (QGuiApplication::platformName() != "offscreen") {
        StoreAlerts::shared().setPresenter(runQtStoreAlert);
    } else {
        QANAlert::setModalRun([](qan::ui::Alert& alert) {
            QANMacLogC_Logf(3, "QANAlert", __FILE__, __func__, __LINE__,
                            "offscreen, no one can answer \"%@\": its cancelling button is taken",
                            alert.messageText().toStdString().c_str());
            return alert.buttons().size() > 1 ? QANAlertSecondButtonReturn
                                              : QANAlertFirstButtonReturn;
        });
    }
    QANInstallationChecker::Environment checks;
    checks.prepareDockForRelaunch = [](const fs::path& bundle) {
        DockUtils::prepareForRelaunchSyncWithTargetPath(bundle.string());
    };
    // The process may end right after the install: the removal is waited for.
    checks.removeDockItems = [](const std::vector<std::string>& paths) {
        DockUtils::removeDockItemsForAppPathsAsync(paths);
        DockUtils::waitForQueuedRemovals();
    };
    QANInstallationChecker::setEnvironment(checks);
    if (const std::optional<int> status = QANInstallationChecker::performInstallationIfNeeded()) {
        return *status;
    }

    setProcessIdentity();
    auto shell = std::make_unique<QtStoreShell>();
    // SIGTERM, SIGINT, the session's end and restarts all go through the shell's one entry.
    shell->termination().installEntryPoints();
    AppDelegate delegate(std::move(shell));

    if (claim.server) {
        claim.server->start([](const StoreHandOff::Message& message, StoreHandOff::Reply reply) {
            qan::dispatch::mainQueue().async([message, reply] {
                AppDelegate* delegate = AppDelegate::current();
                if (!delegate) return reply(0);
                if (message.kind == StoreHandOff::Message::Reopen) {
                    delegate->reopen();
                    return reply(0);
                }
                delegate->openURLs(message.urls, /*fromSelf=*/false);
                reply(message.urls.size());
            });
        });
    }

    delegate.applicationWillFinishLaunching();
    if (!request.urls.empty()) delegate.openURLs(request.urls, /*fromSelf=*/false);
    qan::dispatch::mainQueue().async([&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = application.exec();

    if (claim.server) claim.server->stop();
    StorePresentation::clear();
    QANMacLog::flushAllLogs();
    return status;
}
