#include "Servalo/Helpers/HelpersWiring.h"

#include <csignal>
#include <memory>
#include <unistd.h>

#include "KestromBase/OwnProgramCheck.h"
#include "Servalo/Helpers/BundleWatch.h"
#include "Servalo/Helpers/FolderWatch.h"
#include "Servalo/Helpers/QANContextMenuLauncher.h"
#include "Servalo/Helpers/QANMacLaunchTimer.h"
#include "Servalo/Helpers/QANVoduvaRorovLauncher.h"
#include "Servalo/Helpers/ServiceNotifications.h"
#include "Servalo/Helpers/Uninstaller.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/ShortcutRoot.h"
#include "Servalo/StoreBundle.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/timer.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/proc_query.h"

namespace servalo::helpers {

namespace {

constexpr const char* kAgentProgram = "Vitrane";
constexpr const char* kScreenshotProgram = "Glimbra";

void onMain(std::function<void()> task) { qan::dispatch::mainQueue().async(std::move(task)); }

// A polite end request; refused when the process cannot be signalled.
bool requestTerminate(pid_t pid) { return ::kill(pid, SIGTERM) == 0; }

// The agent bundle's program, run only when it is the product's own installed one.
pid_t openAgent(const std::filesystem::path& bundle, std::string* error) {
    const auto program = bundle / "Contents" / "MacOS" / kAgentProgram;
    if (!kestrom::isOwnInstalledProgram(program.string(), error)) return -1;
    const auto started = qan::process::startDetached({program.string()});
    if (!started.ok) *error = started.error;
    return started.ok ? started.pid : -1;
}

}  // namespace

void startMonitoring(QANMessageCenter& center) {
    SERVALO_LOG(LogLevel::Info, "startMonitoring");
    static Uninstaller uninstaller(Uninstaller::defaultEnvironment());
    static BundleWatch judge({.storeBundles = store_bundle::bundlePaths(),
                              .shortcutFolder = servalo::QANCurrentUserShortcutRootPath(),
                              .uninstallApp = [] { uninstaller.uninstallApp(); },
                              .deliverToStore =
                                  [&center](const nlohmann::json& message, std::string_view bytes) {
                                      center.handleToStoreEvent(message, bytes);
                                  }});
    static std::unique_ptr<FolderWatch> stream;
    if (stream) return;
    auto watch = std::make_unique<FolderWatch>(
        std::vector<std::filesystem::path>{servalo::QANCurrentUserShortcutRootPath(),
                                           qan::paths::applications()},
        qan::dispatch::mainQueue(), [](const FolderWatch::Event& e) {
            judge.handleEvent(e.path, e.index, e.flags, e.eventId);
        });
    if (watch->start()) stream = std::move(watch);
}

void startLaunchTimer(PublicKeyValueStore& store, std::function<void()> launchStoreInBackground) {
    QANMacLaunchTimer::Environment env;
    env.store = &store;
#ifndef NDEBUG
    env.debugBuild = true;
#endif
    env.observeScreenLocked = [](std::function<void()> locked) {
        return observeServiceNotification(kScreenIsLockedNotification,
                                          [locked](const std::string&) { locked(); });
    };
    env.launchStoreInBackground = std::move(launchStoreInBackground);
    QANMacLaunchTimer::instance(std::move(env)).start();
}

void startContextMenuLauncher(ContextMenuProcessControl control) {
    QANContextMenuLauncher::Environment env;
    env.isFeatureEnabled = std::move(control.isFeatureEnabled);
    env.ensureBackgroundRunning = std::move(control.ensureBackgroundRunning);
    env.onMain = onMain;
    env.scheduleRepeating = [](std::chrono::seconds period, std::function<void()> tick) {
        return QANContextMenuLauncher::TimerHandle(
            qan::dispatch::Timer::repeating(period, qan::dispatch::mainQueue(), std::move(tick)));
    };
    env.observe = [](const char* name, std::function<void()> handler) {
        return observeServiceNotification(name, [handler](const std::string&) { handler(); });
    };
    QANContextMenuLauncher::sharedLauncher(std::move(env)).start();
}

QANVoduvaRorovLauncher::Environment healthAgentEnvironment(PublicKeyValueStore& store) {
    QANVoduvaRorovLauncher::Environment env;
    env.store = &store;
    env.packageSettings = [&store] { return packageSettingsFrom(store); };
    env.storeBundles = store_bundle::bundlePaths();
    env.runningAgents = [] { return qan::process::processesNamed(kAgentProgram, ::getuid()); };
    env.runningScreenshotPrograms = [] {
        return qan::process::processesNamed(kScreenshotProgram, ::getuid());
    };
    env.open = openAgent;
    env.terminate = requestTerminate;
    env.forceTerminate = [](pid_t pid) { ::kill(pid, SIGKILL); };
    env.onMain = onMain;
    env.afterOnMain = [](std::chrono::milliseconds delay, std::function<void()> task) {
        qan::dispatch::after(delay, qan::dispatch::mainQueue(), std::move(task));
    };
    env.observe = [](const char* name, std::function<void(const std::string&)> handler) {
        return observeServiceNotification(name, std::move(handler));
    };
    return env;
}

void startHealthAgentLauncher(PublicKeyValueStore& store) {
    QANVoduvaRorovLauncher::sharedLauncher(healthAgentEnvironment(store)).start();
}

}  // namespace servalo::helpers
