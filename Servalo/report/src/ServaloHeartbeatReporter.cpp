#include "Servalo/Report/ServaloHeartbeatReporter.h"

#include <cstdio>
#include <utility>

#include "KestromReport/QANReportBaseParamsBuilder.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacSentu/QANMacSentu.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "ziriz/ZirizBaseInterface.h"
#include "ziriz/ZirizReport.h"

namespace servalo::report {

namespace {

constexpr const char* kTag = "ServaloHeartbeatReporter";

std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

ServaloHeartbeatReporter::Environment withDefaults(ServaloHeartbeatReporter::Environment env) {
    if (!env.sentu36) env.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!env.sentu16) env.sentu16 = [] { return QANMacSentu::sharedInstance().getSentu(); };
    if (!env.fetchSentu)
        env.fetchSentu = [](std::function<void(const std::string&)> done) {
            QANMacSentu::sharedInstance().getSENTUWithBlock(
                [done = std::move(done)](const std::string&, const std::string& sentu36) {
                    done(sentu36);
                });
        };
    if (!env.baseParams)
        env.baseParams = [] {
            return QANReportBaseParamsBuilder::sharedInstance().build().toJSON();
        };
    if (!env.report)
        env.report = [](const std::string& eventCode, const nlohmann::json& data) {
            QANMacDataReport::sharedInstance().reportEventCode(eventCode, data);
        };
    if (!env.setAppVersion) env.setAppVersion = QANPerformSetAppVersion;
    if (!env.log)
        env.log = [](const std::string& line) {
            QANMacLog::sharedInstance()->log(QANMacLogLevelInfo, kTag, __FILE__, __func__, __LINE__,
                                             "%@", line.c_str());
        };
    if (!env.queue) env.queue = &qan::dispatch::mainQueue();
    return env;
}

}  // namespace

std::optional<std::string> QANHookedObjectForInfoDictionaryKey(
    const StoreVersionSource& source, const std::string& key,
    const std::function<std::optional<std::string>()>& original) {
    if (key == kShortVersionKey) {
        if (auto value = QANMarketInfoValue(source, key, kShortVersionFallbackKey)) return value;
    } else if (key == kBuildNumberKey) {
        if (auto value = QANMarketInfoValue(source, key, kBuildNumberFallbackKey)) return value;
    }
    return original ? original() : std::nullopt;
}

void QANPerformSetAppVersion(const std::string& version) {
    if (version.empty()) return;
    ZirizReport::sharedInstance().setAppVersion(version);
    ZirizBaseInterface::setAppVersion(version);
    ZirizReport::sharedInstance().getCommonParams().setAppVersion(version);
}

ServaloHeartbeatReporter& ServaloHeartbeatReporter::sharedInstance() {
    // Never destroyed: timers and identifier callbacks may fire until the process ends.
    static auto* instance = new ServaloHeartbeatReporter(Environment{});
    return *instance;
}

ServaloHeartbeatReporter::ServaloHeartbeatReporter(Environment environment)
    : env_(withDefaults(std::move(environment))),
      versions_(env_.versions ? *env_.versions : StoreVersionSource::installed()),
      self_(std::make_shared<ServaloHeartbeatReporter*>(this)) {}

ServaloHeartbeatReporter::~ServaloHeartbeatReporter() {
    stopHeartbeatReporting();
    self_.reset();
}

void ServaloHeartbeatReporter::log(const std::string& line) { env_.log(line); }

void ServaloHeartbeatReporter::installStoreVersionBundleHook() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reporter = sharedInstance();
        {
            std::lock_guard lock(reporter.versionMutex_);
            reporter.identityHooked_ = true;
            reporter.applyStoreVersionToProcessIdentity();
        }
        reporter.log("已 hook NSBundle 版本读取，优先使用商店 Info.plist 版本");
    });
}

void ServaloHeartbeatReporter::applyStoreVersionToProcessIdentity() {
    auto identity = qan::lifecycle::ProcessIdentity::current();
    if (!originalIdentity_) originalIdentity_ = identity;
    const auto shortVersion = QANHookedObjectForInfoDictionaryKey(
        versions_, kShortVersionKey, [&] { return nonEmpty(originalIdentity_->shortVersion); });
    const auto build = QANHookedObjectForInfoDictionaryKey(
        versions_, kBuildNumberKey, [&] { return nonEmpty(originalIdentity_->buildNumber); });
    identity.shortVersion = shortVersion.value_or("");
    identity.buildNumber = build.value_or("");
    if (identity == qan::lifecycle::ProcessIdentity::current()) return;
    std::string error;
    if (!qan::lifecycle::ProcessIdentity::set(identity, &error))
        log("store version not applied to the process: " + error);
}

void ServaloHeartbeatReporter::applyStoreVersion() {
    std::lock_guard lock(versionMutex_);
    if (identityHooked_) applyStoreVersionToProcessIdentity();
    const auto shortVersion =
        QANMarketInfoValue(versions_, kShortVersionKey, kShortVersionFallbackKey);
    if (!shortVersion) {
        if (!loggedEmptyVersion_) {
            loggedEmptyVersion_ = true;
            log("商店 Info.plist 与 Tessel 均无版本，暂不回填Ziriz appVersion");
        }
        return;
    }
    std::string version = *shortVersion;
    if (auto build = QANMarketInfoValue(versions_, kBuildNumberKey, kBuildNumberFallbackKey))
        version += "(" + *build + ")";
    env_.setAppVersion(version);
    if (version != lastAppliedVersion_) {
        lastAppliedVersion_ = version;
        log("已回填Ziriz appVersion=" + version);
    }
}

void ServaloHeartbeatReporter::startHeartbeatReporting() {
    {
        std::lock_guard lock(mutex_);
        if (isReporting_) {
            log("心跳上报已启动，忽略重复调用");
            return;
        }
        heartbeatParams_ = {{"appname", "Qandor服务"}, {"pkgname", "com.velmora.qanmac.servalo"}};
        char line[128];
        std::snprintf(line, sizeof line, "开始心跳上报，间隔：%.0f 秒，params=",
                      std::chrono::duration<double>(env_.interval).count());
        log(line + heartbeatParams_.dump());
        isReporting_ = true;
    }
    applyStoreVersion();
    reportHeartbeat();

    std::weak_ptr<ServaloHeartbeatReporter*> weak = self_;
    auto timer = qan::dispatch::Timer::repeating(env_.interval, *env_.queue, [weak] {
        if (auto self = weak.lock()) (*self)->reportHeartbeat();
    });
    timer->start();
    std::lock_guard lock(mutex_);
    heartbeatTimer_ = std::move(timer);
}

void ServaloHeartbeatReporter::stopHeartbeatReporting() {
    std::unique_ptr<qan::dispatch::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        if (!isReporting_) return;
        log("停止心跳上报");
        isReporting_ = false;
        timer = std::move(heartbeatTimer_);
    }
    timer.reset();  // outside the lock: waits for a firing that is running now
}

bool ServaloHeartbeatReporter::isReporting() const {
    std::lock_guard lock(mutex_);
    return isReporting_;
}

nlohmann::json ServaloHeartbeatReporter::heartbeatParams() const {
    std::lock_guard lock(mutex_);
    return heartbeatParams_;
}

void ServaloHeartbeatReporter::reportHeartbeat() {
    if (!isReporting()) return;
    if (!env_.sentu36().empty()) {
        doReportHeartbeat();
        return;
    }
    log("sentu36 为空，等待 Sentu 就绪后再上报心跳");
    std::weak_ptr<ServaloHeartbeatReporter*> weak = self_;
    env_.fetchSentu([weak](const std::string& sentu36) {
        auto self = weak.lock();
        if (!self || !(*self)->isReporting()) return;
        if (sentu36.empty()) (*self)->log("Sentu 拉取后 sentu36 仍为空，按兜底上报心跳");
        (*self)->doReportHeartbeat();
    });
}

void ServaloHeartbeatReporter::doReportHeartbeat() {
    if (!isReporting()) return;
    applyStoreVersion();
    nlohmann::json params = env_.baseParams();
    if (!params.is_object()) params = nlohmann::json::object();
    const nlohmann::json fixed = heartbeatParams();
    for (const auto& [key, value] : fixed.items()) params[key] = value;
    std::string guid = env_.sentu36();
    if (guid.empty()) guid = env_.sentu16();
    if (!guid.empty()) params["jx_guid"] = guid;
    env_.report(kHeartbeatEventCode, params);
    log(std::string("report eventCode=") + kHeartbeatEventCode + " params=" + params.dump());
}

void startServiceHeartbeat() {
    qan::dispatch::mainQueue().async(
        [] { ServaloHeartbeatReporter::sharedInstance().startHeartbeatReporting(); });
}

}  // namespace servalo::report
