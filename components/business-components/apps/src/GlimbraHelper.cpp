#include "KestromApps/GlimbraHelper.h"

#include <cctype>
#include <system_error>

#include <nlohmann/json.hpp>

#include "GlimbraLog.h"
#include "KestromApps/QANAppBundle.h"
#include "KestromBase/OwnProgramCheck.h"
#include "KestromBase/PercentEncoding.h"
#include "ProbeRunner.h"
#include "QANMacTessel/QANMacTessel.h"
#include "SystemServices.h"
#include "TextUtil.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"

namespace fs = std::filesystem;

namespace {

constexpr int kInfo = apps::kGlimbraInfo;
constexpr int kError = apps::kGlimbraError;

struct ActionInfo {
    const char* path;
    const char* publicKey;
    const char* defaultText;
};

ActionInfo actionInfo(int64_t action) {
    switch (action) {
        case GlimbraActionAreaAnnotate:
            return {"capture/area-annotate", GlimbraShortcutAreaAnnotatePublicKey, "⌘ ⌃ A"};
        case GlimbraActionScrollingCapture:
            return {"capture/scrolling", GlimbraShortcutScrollingCapturePublicKey, "⌘ ⌃ C"};
        case GlimbraActionRecording:
            return {"record/screen", GlimbraShortcutRecordingPublicKey, "⌘ ⌃ R"};
        case GlimbraActionHistory:
            return {"open/history", GlimbraShortcutHistoryPublicKey, "⌘ ⌃ H"};
        case GlimbraActionClipboard:
            return {"open/clipboard", GlimbraShortcutClipboardPublicKey, "⌘ ⇧ V"};
        default:
            return {"open/history", "", ""};
    }
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Escapes what would change the structure of a query: a value stays one value.
std::string queryEscaped(const std::string& value) {
    return kestrom::percentEncoded(value, "-._~!$'()*+,;:@/?");
}

std::string flag(bool on) { return on ? "1" : "0"; }

}  // namespace

GlimbraHelper& GlimbraHelper::sharedInstance() {
    static GlimbraHelper instance(Environment{});
    return instance;
}

GlimbraHelper::GlimbraHelper(Environment environment) : env_(std::move(environment)) {
    if (!env_.workspace) env_.workspace = QANWorkspace::shared();
    if (!env_.ownBundleIdentifier) {
        env_.ownBundleIdentifier = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    }
    if (!env_.executablePath) env_.executablePath = apps::runningExecutablePath();
    if (!env_.post) {
        env_.post = apps::postDistributedNotification;
    }
    if (!env_.observe) {
        env_.observe = [](const std::string& name, Observer observer) {
            return qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
                name, std::move(observer));
        };
    }
    if (!env_.now) {
        env_.now = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
    }
    if (!env_.onMain) {
        env_.onMain = [](std::function<void()> task) {
            qan::dispatch::mainQueue().async(std::move(task));
        };
    }
    if (!env_.afterOnMain) {
        env_.afterOnMain = [](std::chrono::milliseconds delay, std::function<void()> task) {
            qan::dispatch::after(delay, qan::dispatch::mainQueue(), std::move(task));
        };
    }
    if (!env_.isMainThread)
        env_.isMainThread = [] { return qan::dispatch::mainQueue().isCurrent(); };
    if (!env_.runProbe) env_.runProbe = apps::runWithTimeout;
    if (!env_.isOwnProgram) {
        env_.isOwnProgram = [](const std::string& path, std::string* reason) {
            return kestrom::isOwnInstalledProgram(path, reason);
        };
    }
}

QANMacTessel& GlimbraHelper::store() {
    return env_.publicStore ? *env_.publicStore : QANMacTessel::publicTessel();
}

bool GlimbraHelper::existsAt(const std::optional<std::string>& location) {
    std::error_code ec;
    return location && !location->empty() && fs::exists(*location, ec);
}

std::optional<std::string> GlimbraHelper::rizaziraraAppURL() {
    const std::string& self = *env_.ownBundleIdentifier;
    if ((self == GlimbraBundleIdentifier || self == GlimbraDebugBundleIdentifier) &&
        env_.executablePath) {
        fs::path own = QANAppBundle::enclosingBundle(*env_.executablePath);
        if (!own.empty()) return own.string();
    }
    if (env_.executablePath) {
        const fs::path macos = env_.executablePath->parent_path();
        for (const fs::path& candidate :
             {macos / "Glimbra.app",
              macos.parent_path().parent_path().parent_path() / "Glimbra.app"}) {
            if (existsAt(candidate.string())) return candidate.string();
        }
    }
    for (const char* id : {GlimbraBundleIdentifier, GlimbraDebugBundleIdentifier}) {
        if (auto known = env_.workspace->urlForApplicationWithBundleIdentifier(id)) return known;
    }
    return std::nullopt;
}

bool GlimbraHelper::isRizaziraraAvailable() { return rizaziraraAppURL().has_value(); }

std::vector<QANRunningApplication> GlimbraHelper::runningInstances() {
    std::vector<QANRunningApplication> all;
    for (const char* id : {GlimbraBundleIdentifier, GlimbraDebugBundleIdentifier}) {
        auto found = env_.workspace->runningApplicationsWithBundleIdentifier(id);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

bool GlimbraHelper::isRizaziraraRunning() { return !runningInstances().empty(); }

bool GlimbraHelper::isShortcutToolSupported() {
    // The screenshot program runs on every system this product supports here.
    return true;
}

bool GlimbraHelper::isShortcutsEnabled() {
    return isShortcutToolSupported() &&
           store().getStringForKey(std::string(GlimbraShortcutsEnabledPublicKey)) == "1";
}

void GlimbraHelper::setShortcutsEnabled(bool enabled) { setShortcutsEnabled(enabled, true); }

void GlimbraHelper::setShortcutsEnabled(bool enabled, bool pullUp) {
    bool effective = enabled;
    if (enabled && !isShortcutToolSupported()) {
        GLIMBRA_LOG(kInfo, "setShortcutsEnabled ignored, macOS below 13");
        effective = false;
    }
    store().setString(flag(effective), std::string(GlimbraShortcutsEnabledPublicKey));
    GLIMBRA_LOG(kInfo, "setShortcutsEnabled: %d pullUp=%d", effective ? 1 : 0, pullUp ? 1 : 0);
    env_.post(GlimbraShortcutsEnableIntentDistNotification,
              nlohmann::json{{GlimbraShortcutsUserInfoEnabledKey, flag(effective)}}.dump());
    if (effective && pullUp) {
        runOnMainNowOrLater([this] { ensureRizaziraraRunning(); });
    }
}

void GlimbraHelper::runOnMainNowOrLater(std::function<void()> task) {
    if (env_.isMainThread()) {
        task();
    } else {
        env_.onMain(std::move(task));
    }
}

std::string GlimbraHelper::shortcutDisplayForAction(int64_t action) {
    ActionInfo info = actionInfo(action);
    if (*info.publicKey) {
        std::string stored = store().getStringForKey(std::string(info.publicKey)).value_or("");
        if (!stored.empty()) return stored;
    }
    return info.defaultText;
}

bool GlimbraHelper::isClipboardEnabled() {
    std::string stored =
        store().getStringForKey(std::string(GlimbraClipboardEnabledPublicKey)).value_or("");
    return stored.empty() || stored == "1";
}

qan::notify::ObserverToken GlimbraHelper::addShortcutsChangedObserver(Observer observer) {
    return env_.observe(GlimbraShortcutsChangedDistNotification, std::move(observer));
}

qan::notify::ObserverToken GlimbraHelper::addShortcutsEnableIntentObserver(Observer observer) {
    return env_.observe(GlimbraShortcutsEnableIntentDistNotification, std::move(observer));
}

void GlimbraHelper::publishShortcutsSnapshotEnabled(
    bool enabled, const std::optional<std::string>& areaAnnotate,
    const std::optional<std::string>& scrollingCapture, const std::optional<std::string>& recording,
    const std::optional<std::string>& history, const std::optional<std::string>& clipboard,
    bool clipboardEnabled) {
    const std::string area = areaAnnotate.value_or("");
    const std::string scroll = scrollingCapture.value_or("");
    const std::string record = recording.value_or("");
    const std::string past = history.value_or("");
    const std::string clip = clipboard.value_or("");
    QANMacTessel& pub = store();
    pub.setString(flag(enabled), std::string(GlimbraShortcutsEnabledPublicKey));
    pub.setString(area, std::string(GlimbraShortcutAreaAnnotatePublicKey));
    pub.setString(scroll, std::string(GlimbraShortcutScrollingCapturePublicKey));
    pub.setString(record, std::string(GlimbraShortcutRecordingPublicKey));
    pub.setString(past, std::string(GlimbraShortcutHistoryPublicKey));
    pub.setString(clip, std::string(GlimbraShortcutClipboardPublicKey));
    pub.setString(flag(clipboardEnabled), std::string(GlimbraClipboardEnabledPublicKey));
    GLIMBRA_LOG(kInfo,
                "publishShortcuts: enabled=%d area=%@ scroll=%@ record=%@ history=%@ "
                "clipboard=%@ clipboardEnabled=%d",
                enabled ? 1 : 0, area.c_str(), scroll.c_str(), record.c_str(), past.c_str(),
                clip.c_str(), clipboardEnabled ? 1 : 0);
    nlohmann::json info{{GlimbraShortcutsUserInfoEnabledKey, flag(enabled)},
                        {GlimbraShortcutsUserInfoAreaAnnotateKey, area},
                        {GlimbraShortcutsUserInfoScrollingCaptureKey, scroll},
                        {GlimbraShortcutsUserInfoRecordingKey, record},
                        {GlimbraShortcutsUserInfoHistoryKey, past},
                        {GlimbraShortcutsUserInfoClipboardKey, clip},
                        {GlimbraShortcutsUserInfoClipboardEnabledKey, flag(clipboardEnabled)}};
    env_.post(GlimbraShortcutsChangedDistNotification,
              info.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string GlimbraHelper::URLForAction(int64_t action, const std::optional<std::string>& source) {
    return qan_URLByAppendingSource(source, std::string("glimbra://") + actionInfo(action).path);
}

std::string GlimbraHelper::settingsURL(const std::optional<std::string>& source) {
    return qan_URLByAppendingSource(source, "glimbra://settings");
}

std::string GlimbraHelper::clipboardSettingsURLFromSource(
    const std::optional<std::string>& source) {
    return qan_URLByAppendingSource(source, "glimbra://settings?tab=clipboard");
}

std::string GlimbraHelper::qan_URLByAppendingSource(const std::optional<std::string>& source,
                                                    const std::string& url) {
    const std::string value = apps::trimmed(source.value_or(""));
    if (value.empty() || url.empty()) {
        return url;
    }
    const size_t hash = url.find('#');
    const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    const std::string body = url.substr(0, hash);
    const size_t question = body.find('?');
    const std::string base = body.substr(0, question);
    std::string query;
    if (question != std::string::npos) {
        std::string rest = body.substr(question + 1);
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find('&', start);
            std::string item = rest.substr(start, end == std::string::npos ? end : end - start);
            if (!item.empty() && lowered(item.substr(0, item.find('='))) != "source") {
                query += (query.empty() ? "" : "&") + item;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    query += (query.empty() ? "" : "&") + std::string("source=") + queryEscaped(value);
    return base + "?" + query + fragment;
}

void GlimbraHelper::openAction(int64_t action, const std::optional<std::string>& source) {
    qan_openURL(URLForAction(action, source));
}

void GlimbraHelper::openSettingsFromSource(const std::optional<std::string>& source) {
    qan_openURL(settingsURL(source));
}

void GlimbraHelper::openClipboardSettingsFromSource(const std::optional<std::string>& source) {
    qan_openURL(clipboardSettingsURLFromSource(source));
}

void GlimbraHelper::qan_openURL(const std::string& url) {
    if (!isShortcutToolSupported()) {
        GLIMBRA_LOG(kInfo, "openURL skip, macOS below 13 url=%@", url.c_str());
        return;
    }
    std::optional<std::string> app = rizaziraraAppURL();
    GLIMBRA_LOG(kInfo, "openURL: %@ app=%@", url.c_str(), app ? app->c_str() : nullptr);
    QANOpenOptions options;
    options.activates = true;
    options.addsToRecentItems = false;
    options.createsNewApplicationInstance = false;
    env_.workspace->openURL(
        url, app, options, [url](std::optional<pid_t> pid, const std::string& error) {
            if (!pid) {
                GLIMBRA_LOG(kError, "openURL failed: %@ error=%@", url.c_str(), error.c_str());
            }
        });
}
