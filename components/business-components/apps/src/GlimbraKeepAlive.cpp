#include <algorithm>
#include <cmath>
#include <system_error>

#include "GlimbraLog.h"
#include "KestromApps/GlimbraHelper.h"
#include "KestromApps/QANAppBundle.h"
#include "QANMacTessel/QANMacTessel.h"
#include "SystemServices.h"
#include "TextUtil.h"

namespace fs = std::filesystem;

namespace {

constexpr int kInfo = apps::kGlimbraInfo;
constexpr int kError = apps::kGlimbraError;
constexpr double kStayUpSeconds = 8;
constexpr auto kInFlightLimit = std::chrono::seconds(5);
constexpr auto kRestartPause = std::chrono::milliseconds(1200);
constexpr auto kProbeTimeout = std::chrono::seconds(2);

// Both paths standardised, symbolic links resolved.
std::string resolved(const std::string& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    std::string text = (ec ? fs::path(path).lexically_normal() : canonical).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

QANOpenOptions launchOptions() {
    QANOpenOptions options;
    options.activates = false;
    options.hides = false;
    options.addsToRecentItems = false;
    options.createsNewApplicationInstance = false;
    return options;
}

}  // namespace

void GlimbraHelper::ensureRizaziraraRunning() {
    if (!isShortcutToolSupported()) {
        GLIMBRA_LOG(kInfo, "ensure skip, macOS below 13");
        return;
    }
    if (!isShortcutsEnabled()) {
        return;
    }
    const std::optional<std::string> expected = rizaziraraAppURL();
    const std::vector<QANRunningApplication> instances = runningInstances();
    const bool anyStale = std::any_of(instances.begin(), instances.end(), [&](const auto& app) {
        return app.bundlePath.empty() || !expected || expected->empty() ||
               resolved(app.bundlePath) != resolved(*expected);
    });
    const double now = env_.now();
    {
        std::lock_guard lock(stateMutex_);
        if (!instances.empty() && !anyStale) {
            if (state_.failStreak > 0) {
                GLIMBRA_LOG(kInfo, "ensure recovered after streak=%ld", state_.failStreak);
            }
            state_.failStreak = 0;
            state_.nextRetryAt = 0;
            state_.awaitingStayUp = false;
            return;
        }
        if (state_.inFlight || now < state_.nextRetryAt) {
            return;
        }
    }
    if (!existsAt(expected)) {
        noteEnsureFailure("not-on-disk");
        return;
    }
    {
        std::unique_lock lock(stateMutex_);
        if (state_.awaitingStayUp) {
            if (now - state_.lastLaunchAt < kStayUpSeconds) {
                return;
            }
            lock.unlock();
            noteEnsureFailure("did-not-stay-up");
            lock.lock();
            if (env_.now() < state_.nextRetryAt) {
                return;
            }
        }
    }
    if (anyStale) {
        GLIMBRA_LOG(kInfo, "ensure replace stale instance count=%lu",
                    static_cast<unsigned long>(instances.size()));
        terminateRizaziraraIfRunning();
    }
    long streak = 0;
    {
        std::lock_guard lock(stateMutex_);
        state_.inFlight = true;
        state_.lastLaunchAt = env_.now();
        state_.awaitingStayUp = true;
        streak = state_.failStreak;
    }
    env_.afterOnMain(std::chrono::duration_cast<std::chrono::milliseconds>(kInFlightLimit), [this] {
        std::lock_guard lock(stateMutex_);
        state_.inFlight = false;
    });
    GLIMBRA_LOG(kInfo, "life ensure launching Ravizarode streak=%ld", streak);
    env_.workspace->openApplication(
        *expected, launchOptions(), [this](std::optional<pid_t> pid, const std::string& error) {
            env_.onMain([this, pid, error] {
                {
                    std::lock_guard lock(stateMutex_);
                    state_.inFlight = false;
                }
                if (!pid) {
                    GLIMBRA_LOG(kError, "ensure launch failed: %@", error.c_str());
                    noteEnsureFailure("open-error");
                } else {
                    GLIMBRA_LOG(kInfo, "ensure launch ok pid=%d", static_cast<int>(*pid));
                }
            });
        });
}

void GlimbraHelper::noteEnsureFailure(const std::string& reason) {
    std::lock_guard lock(stateMutex_);
    state_.failStreak = std::min(state_.failStreak, 7L) + 1;
    // 3 s doubled per further failure up to the fifth: 3, 6, 12, 24, 48, 48, ...
    const double delay = std::min(
        3.0 * std::pow(2.0, static_cast<double>(std::min(state_.failStreak, 5L) - 1)), 60.0);
    state_.nextRetryAt = env_.now() + delay;
    state_.awaitingStayUp = false;
    GLIMBRA_LOG(kInfo, "ensure backoff streak=%ld delay=%.0fs reason=%@", state_.failStreak, delay,
                reason.c_str());
}

void GlimbraHelper::terminateRizaziraraIfRunning() {
    std::vector<QANRunningApplication> instances = runningInstances();
    if (instances.empty()) {
        GLIMBRA_LOG(kInfo, "life terminate skip, none running");
        return;
    }
    for (const QANRunningApplication& app : instances) {
        if (!env_.workspace->terminate(app.pid)) {
            env_.workspace->forceTerminate(app.pid);
        }
        GLIMBRA_LOG(kInfo, "life terminate requested pid=%d", static_cast<int>(app.pid));
    }
}

std::optional<std::string> GlimbraHelper::qan_probePermissionFingerprint() {
    std::optional<std::string> location = rizaziraraAppURL();
    const std::string exe =
        location ? QANAppBundle(*location).executablePath().string() : std::string();
    std::error_code ec;
    if (exe.empty() || !fs::is_regular_file(exe, ec) ||
        (fs::status(exe, ec).permissions() & fs::perms::owner_exec) == fs::perms::none) {
        GLIMBRA_LOG(kInfo, "permission probe missing executable %@", exe.c_str());
        return std::nullopt;
    }
    std::string reason;
    if (!env_.isOwnProgram(exe, &reason)) {
        GLIMBRA_LOG(kError, "permission probe refused %@: %@", exe.c_str(), reason.c_str());
        return std::nullopt;
    }
    ProbeResult result =
        env_.runProbe({exe, "--permission-fingerprint"},
                      std::chrono::duration_cast<std::chrono::milliseconds>(kProbeTimeout));
    if (!result.launched) {
        GLIMBRA_LOG(kInfo, "permission probe launch failed %@", result.error.c_str());
        return std::nullopt;
    }
    if (result.timedOut) {
        GLIMBRA_LOG(kInfo, "permission probe timed out");
        return std::nullopt;
    }
    std::string line = apps::trimmed(result.output);
    if (line.empty() || line.find("screen=") == std::string::npos) {
        GLIMBRA_LOG(kInfo, "permission probe empty output status=%d", result.exitStatus);
        return std::nullopt;
    }
    return line;
}

void GlimbraHelper::restartRizaziraraIfPermissionChanged() {
    std::optional<std::string> fingerprint = qan_probePermissionFingerprint();
    if (!fingerprint) {
        GLIMBRA_LOG(kInfo, "permission probe failed, skip screenshot restart");
        return;
    }
    const std::string key = GlimbraPermissionFingerprintPublicKey;
    std::string previous = store().getStringForKey(key).value_or("");
    store().setString(*fingerprint, key);
    if (!previous.empty() && previous == *fingerprint) {
        GLIMBRA_LOG(kInfo, "permission fingerprint unchanged %@", fingerprint->c_str());
        return;
    }
    if (!previous.empty()) {
        GLIMBRA_LOG(kInfo, "permission fingerprint changed %@ -> %@, restart screenshot",
                    previous.c_str(), fingerprint->c_str());
    } else {
        GLIMBRA_LOG(kInfo, "permission fingerprint baseline %@, restart screenshot",
                    fingerprint->c_str());
    }
    env_.onMain([this] {
        if (!isRizaziraraRunning()) {
            GLIMBRA_LOG(kInfo, "permission changed but screenshot not running, skip restart");
            return;
        }
        qan_restartRizazirara();
    });
}

void GlimbraHelper::qan_restartRizazirara() {
    terminateRizaziraraIfRunning();
    {
        std::lock_guard lock(stateMutex_);
        state_.inFlight = false;
        state_.awaitingStayUp = false;
        state_.nextRetryAt = 0;
    }
    env_.afterOnMain(kRestartPause, [this] {
        bool launching = false;
        {
            std::lock_guard lock(stateMutex_);
            launching = state_.inFlight || state_.awaitingStayUp;
        }
        if (isRizaziraraRunning() || launching) {
            GLIMBRA_LOG(kInfo,
                        "permission restart already running or launching, skip second launch");
            return;
        }
        qan_launchRizaziraraNewInstance();
    });
}

void GlimbraHelper::qan_launchRizaziraraNewInstance() {
    if (!isShortcutToolSupported()) {
        GLIMBRA_LOG(kInfo, "launch skip, macOS below 13");
        return;
    }
    std::optional<std::string> location = rizaziraraAppURL();
    if (!existsAt(location)) {
        GLIMBRA_LOG(kInfo, "permission restart missing app");
        return;
    }
    GLIMBRA_LOG(kInfo, "permission restart launching");
    env_.workspace->openApplication(
        *location, launchOptions(), [this](std::optional<pid_t> pid, const std::string& error) {
            env_.onMain([pid, error] {
                if (!pid) {
                    GLIMBRA_LOG(kError, "permission restart launch failed %@", error.c_str());
                } else {
                    GLIMBRA_LOG(kInfo, "permission restart launch ok pid=%d",
                                static_cast<int>(*pid));
                }
            });
        });
}
