#include "KestromApps/QANLaunchPadHelper.h"

#include <thread>
#include <unistd.h>

#include "KestromApps/QANAppBundle.h"
#include "KestromReport/QANJXDataReport.h"
#include "QANMacLog/QANMacLogC.h"
#include "QANMacTessel/QANMacTessel.h"
#include "SystemServices.h"
#include "qan/defaults/defaults.h"
#include "qan/process/run.h"

namespace fs = std::filesystem;
using qan::defaults::Array;
using qan::defaults::Defaults;
using qan::defaults::Dictionary;
using qan::defaults::Value;

#define LP_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANLaunchPadHelper", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr int kInfo = 2;
constexpr int kError = 4;
constexpr const char* kPersistentApps = "persistent-apps";
constexpr const char* kOpenSource = "qanMacAppOpen";
// What the dock's own code uses for "not found" in its index logs.
constexpr unsigned long kNotFound = 9223372036854775807UL;

bool contains(const Array& apps, const std::string& bundleId) {
    for (const Value& entry : apps) {
        if (QANLaunchPadHelper::lp_bundleIdFromEntry(entry) == bundleId) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& arg : argv) {
        text += (text.empty() ? "" : " ") + arg;
    }
    return text;
}

}  // namespace

QANLaunchPadHelper& QANLaunchPadHelper::sharedInstance() {
    static QANLaunchPadHelper instance(Environment{});
    return instance;
}

QANLaunchPadHelper::QANLaunchPadHelper(Environment environment) : env_(std::move(environment)) {
    if (!env_.workspace) env_.workspace = QANWorkspace::shared();
    if (!env_.executableDirectory) {
        if (std::optional<fs::path> exe = apps::runningExecutablePath()) {
            env_.executableDirectory = exe->parent_path();
        }
    }
    if (!env_.post) {
        env_.post = apps::postDistributedNotification;
    }
    if (!env_.report) {
        env_.report = [](const std::string& code, const nlohmann::json& params) {
            QANJXDataReporter().reportEventCode(code, params);
        };
    }
    if (!env_.now) env_.now = [] { return std::chrono::steady_clock::now(); };
    if (!env_.sleep)
        env_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

void QANLaunchPadHelper::setDockRestartCommand(std::vector<std::string> argv) {
    std::lock_guard lock(restartMutex_);
    env_.dockRestartCommand = std::move(argv);
}

QANMacTessel& QANLaunchPadHelper::store() {
    return env_.publicStore ? *env_.publicStore : QANMacTessel::publicTessel();
}

std::optional<std::string> QANLaunchPadHelper::launchPadAppURL() const {
    if (!env_.executableDirectory) return std::nullopt;
    return launchPadAppURLInMacOSDir(env_.executableDirectory->string());
}

std::optional<std::string> QANLaunchPadHelper::launchPadAppURLForHostBundleURL(
    const std::optional<std::string>& hostBundle) {
    if (!hostBundle || hostBundle->empty()) return std::nullopt;
    return launchPadAppURLInMacOSDir((fs::path(*hostBundle) / "Contents" / "MacOS").string());
}

std::optional<std::string> QANLaunchPadHelper::launchPadAppURLInMacOSDir(
    const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    fs::path candidate = fs::path(folder) / "LaunchPad.app";
    std::error_code ec;
    return fs::exists(candidate, ec) ? std::optional<std::string>(candidate.string())
                                     : std::nullopt;
}

bool QANLaunchPadHelper::isLaunchPadAvailable() const {
    // No operating-system version gates the launcher here: it is offered whenever it ships.
    return launchPadAppURL().has_value();
}

std::optional<std::string> QANLaunchPadHelper::bundleIdentifierForLaunchPadAtURL(
    const std::string& url) {
    std::string id = QANAppBundle(url).bundleIdentifier();
    return id.empty() ? std::nullopt : std::optional<std::string>(id);
}

std::vector<QANRunningApplication> QANLaunchPadHelper::runningInstancesForLaunchPadAtURL(
    const std::string& url) {
    std::optional<std::string> id = bundleIdentifierForLaunchPadAtURL(url);
    if (!id) return {};
    return env_.workspace->runningApplicationsWithBundleIdentifier(*id);
}

bool QANLaunchPadHelper::isLaunchPadRunningAtURL(const std::string& url) {
    return !runningInstancesForLaunchPadAtURL(url).empty();
}

bool QANLaunchPadHelper::isLaunchPadRunning() {
    std::optional<std::string> url = launchPadAppURL();
    return url && isLaunchPadRunningAtURL(*url);
}

void QANLaunchPadHelper::openLaunchPad() {
    std::optional<std::string> url = launchPadAppURL();
    if (!url) {
        LP_LOG(kError, "无法启动 LaunchPad.app：URL 不存在");
        return;
    }
    store().setString(kOpenSource, std::string("lp_last_open_source"));
    QANOpenOptions options;
    options.activates = true;
    options.environment = {{"LP_SOURCE", kOpenSource}};
    env_.workspace->openApplication(
        *url, options, apps::logOpenFailure("QANLaunchPadHelper", "启动/唤起 LaunchPad 失败：%@"));
}

bool QANLaunchPadHelper::isLaunchPadInDock() { return isAppInDockWithBundleId(kBundleIdentifier); }

bool QANLaunchPadHelper::pinLaunchPadToDock() {
    std::optional<std::string> url = launchPadAppURL();
    if (!url) {
        LP_LOG(kError, "pin launchpad failed: nested LaunchPad.app not found");
        return false;
    }
    std::string path = *url;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return pinAppToDockWithBundleId(kBundleIdentifier, path);
}

bool QANLaunchPadHelper::unpinLaunchPadFromDock() {
    return unpinAppFromDockWithBundleId(kBundleIdentifier);
}

bool QANLaunchPadHelper::isAppInDockWithBundleId(const std::string& bundleId) {
    if (bundleId.empty()) return false;
    std::optional<Array> apps = lp_readPersistentApps();
    return apps && contains(*apps, bundleId);
}

bool QANLaunchPadHelper::pinAppToDockWithBundleId(const std::string& bundleId,
                                                  const std::string& appPath) {
    if (bundleId.empty() || appPath.empty()) {
        LP_LOG(kError, "pin failed: empty bundleId(%@) or path(%@)", bundleId.c_str(),
               appPath.c_str());
        return false;
    }
    std::string path = appPath;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::optional<Array> current = lp_readPersistentApps();
    if (!current) return false;
    Array apps = *current;
    lp_removeEntriesForBundleId(bundleId, apps);
    std::optional<size_t> sysIndex = lp_indexOfSystemLaunchpadInArray(apps);
    size_t insertIndex = sysIndex ? std::min(*sysIndex + 1, apps.size()) : (apps.empty() ? 0 : 1);
    LP_LOG(kInfo, "pin: bundleId=%@ insertIndex=%lu sysIndex=%lu path=%@", bundleId.c_str(),
           static_cast<unsigned long>(insertIndex),
           sysIndex ? static_cast<unsigned long>(*sysIndex) : kNotFound, path.c_str());
    apps.insert(apps.begin() + static_cast<std::ptrdiff_t>(insertIndex),
                lp_dockEntryForAppPath(path, bundleId));
    if (!lp_writePersistentApps(apps, bundleId)) {
        LP_LOG(kError, "pin: write prefs failed for %@", bundleId.c_str());
        return false;
    }
    lp_restartDock();
    LP_LOG(kInfo, "pin ok: bundleId=%@ index=%lu", bundleId.c_str(),
           static_cast<unsigned long>(insertIndex));
    return true;
}

bool QANLaunchPadHelper::unpinAppFromDockWithBundleId(const std::string& bundleId) {
    if (bundleId.empty()) return false;
    std::optional<Array> current = lp_readPersistentApps();
    if (!current) return false;
    Array apps = *current;
    size_t removed = lp_removeEntriesForBundleId(bundleId, apps);
    if (removed == 0) {
        LP_LOG(kInfo, "unpin: %@ not in dock, no-op", bundleId.c_str());
        return true;
    }
    if (!lp_writePersistentApps(apps, bundleId)) {
        LP_LOG(kError, "unpin: write prefs failed for %@", bundleId.c_str());
        return false;
    }
    lp_restartDock();
    LP_LOG(kInfo, "unpin ok: bundleId=%@ removed=%lu", bundleId.c_str(),
           static_cast<unsigned long>(removed));
    return true;
}

void QANLaunchPadHelper::reportLaunchPadPin(int pinned,
                                            const std::optional<std::string>& sourceScene) {
    env_.report("launchpad_pin", {{"pin", pinned}, {"source_scene", sourceScene.value_or("")}});
    LP_LOG(kInfo, "reportLaunchPadPin: pin=%d sourceScene=%@", pinned,
           sourceScene ? sourceScene->c_str() : nullptr);
}

void QANLaunchPadHelper::post(const char* name, bool pinned) {
    nlohmann::json info{{"pinned", pinned ? "1" : "0"}};
    env_.post(name, info.dump());
}

void QANLaunchPadHelper::postLaunchPadPinIntent(bool pinned) {
    LP_LOG(kInfo, "postLaunchPadPinIntent: pinned=%d", pinned ? 1 : 0);
    post(QANLaunchPadPinIntentDistNotification, pinned);
}

void QANLaunchPadHelper::postLaunchPadPinChanged(bool pinned) {
    LP_LOG(kInfo, "postLaunchPadPinChanged: pinned=%d", pinned ? 1 : 0);
    post(QANLaunchPadPinChangedDistNotification, pinned);
}

bool QANLaunchPadHelper::terminateRunningLaunchPadAtURL(const std::string& url) {
    std::vector<QANRunningApplication> instances = runningInstancesForLaunchPadAtURL(url);
    if (instances.empty()) return false;
    for (const QANRunningApplication& app : instances) {
        env_.workspace->terminate(app.pid);
    }
    const auto deadline = env_.now() + std::chrono::seconds(2);
    for (const QANRunningApplication& app : instances) {
        while (env_.workspace->isRunning(app.pid) && env_.now() < deadline) {
            env_.sleep(std::chrono::milliseconds(100));
        }
        if (env_.workspace->isRunning(app.pid)) {
            env_.workspace->forceTerminate(app.pid);
        }
    }
    return true;
}

void QANLaunchPadHelper::readDiskVersion(std::string* version, std::string* build,
                                         const std::string& url) {
    QANAppBundle bundle(url);
    if (version) *version = bundle.shortVersion();
    if (build) *build = bundle.version();
}

void QANLaunchPadHelper::relaunchLaunchPadIfVersionMismatch() {
    std::optional<std::string> url = launchPadAppURL();
    if (!url) return;
    if (!isLaunchPadRunningAtURL(*url)) {
        LP_LOG(kInfo, "LaunchPad 未运行，跳过版本对比");
        return;
    }
    std::string diskVersion;
    std::string diskBuild;
    readDiskVersion(&diskVersion, &diskBuild, *url);
    std::string runVersion =
        store().getStringForKey(std::string("launchpad.runtime.version")).value_or("");
    std::string runBuild =
        store().getStringForKey(std::string("launchpad.runtime.build")).value_or("");
    if (runVersion == diskVersion && runBuild == diskBuild) {
        LP_LOG(kInfo, "LaunchPad 版本一致 (v=%@ b=%@)，跳过重启", diskVersion.c_str(),
               diskBuild.c_str());
        return;
    }
    LP_LOG(kInfo,
           "LaunchPad 版本不一致：runtime=(v=%@,b=%@) disk=(v=%@,b=%@)，开始 terminate + 重启",
           runVersion.c_str(), runBuild.c_str(), diskVersion.c_str(), diskBuild.c_str());
    terminateRunningLaunchPadAtURL(*url);
    QANOpenOptions options;
    options.activates = false;
    options.arguments = {"--lp-relaunch-after-install"};
    env_.workspace->openApplication(
        *url, options, apps::logOpenFailure("QANLaunchPadHelper", "重启 LaunchPad 失败：%@"));
}

std::optional<Array> QANLaunchPadHelper::lp_readPersistentApps() {
    qan::defaults::LoadResult loaded = Defaults::load(kDockDomain);
    if (!loaded) {
        LP_LOG(kError, "readPersistentApps: %@", loaded.error().c_str());
        return std::nullopt;
    }
    auto it = loaded.value().find(kPersistentApps);
    if (it == loaded.value().end()) return Array{};
    if (const Array* apps = it->second.get<Array>()) return *apps;
    LP_LOG(kError, "readPersistentApps: %@ is not a list, left untouched", kPersistentApps);
    return std::nullopt;
}

bool QANLaunchPadHelper::lp_writePersistentApps(const Array& apps, const std::string& trackedId) {
    std::optional<Array> before = lp_readPersistentApps();
    const size_t beforeCount = before ? before->size() : 0;
    LP_LOG(kInfo, "writePersistentApps[%@]: BEFORE actual=%lu desired=%lu inActual=%d inDesired=%d",
           trackedId.c_str(), static_cast<unsigned long>(beforeCount),
           static_cast<unsigned long>(apps.size()), before && contains(*before, trackedId) ? 1 : 0,
           contains(apps, trackedId) ? 1 : 0);
    bool synced = false;
    qan::defaults::LoadResult loaded = Defaults::load(kDockDomain);
    if (loaded) {
        Dictionary domain = loaded.value();
        domain[kPersistentApps] = apps;
        synced = Defaults::save(kDockDomain, domain).ok();
    }
    std::optional<Array> after = lp_readPersistentApps();
    const size_t afterCount = after ? after->size() : 0;
    LP_LOG(kInfo, "writePersistentApps[%@]: AFTER  sync=%d actual=%lu inActual=%d (delta=%ld)",
           trackedId.c_str(), synced ? 1 : 0, static_cast<unsigned long>(afterCount),
           after && contains(*after, trackedId) ? 1 : 0,
           static_cast<long>(afterCount) - static_cast<long>(beforeCount));
    if (!synced) {
        LP_LOG(kError, "writePersistentApps[%@]: synchronize FAILED", trackedId.c_str());
    }
    return synced;
}

void QANLaunchPadHelper::lp_restartDock() {
    std::vector<std::string> argv;
    {
        std::lock_guard lock(restartMutex_);
        argv = env_.dockRestartCommand;
    }
    if (argv.empty()) {
        LP_LOG(kInfo, "restartDock: no dock restart command configured");
        return;
    }
    qan::process::RunResult result = qan::process::run(argv, {}, env_.dockRestartTimeout);
    if (!result.launched) {
        LP_LOG(kError, "restartDock: %@ exception=%@", joined(argv).c_str(), result.error.c_str());
        return;
    }
    if (result.timedOut) {
        LP_LOG(kError, "restartDock: %@ timed out, killed", joined(argv).c_str());
        return;
    }
    LP_LOG(kInfo, "restartDock: %@ done status=%d", joined(argv).c_str(), result.exitStatus);
}
