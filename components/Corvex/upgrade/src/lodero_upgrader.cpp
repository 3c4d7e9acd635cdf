#include <chrono>
#include <ctime>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "upgrade/LoderoUpgrader.h"
#include "upgrade/testing/ManagerQueue.h"

namespace {

std::mutex& logCallbackMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LULogCallback>& installedLogCallback() {
    static std::shared_ptr<LULogCallback> callback;
    return callback;
}

// Shared by every instance and never destroyed: the last reference to an instance may be
// dropped by a task on this queue, which must not end the queue it runs on.
qan::dispatch::SerialQueue& managerQueue() {
    static auto* queue = new qan::dispatch::SerialQueue("com.lodero.macupgrade.manager");
    return *queue;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string where(const char* func, int line, const std::string& appId) {
    return "[" + std::string(func) + ":" + std::to_string(line) + "][" + appId + "]";
}

QANError refusal(int64_t code, const std::string& message) {
    return {LoderoUpgrader::kErrorDomain, code, message};
}

}  // namespace

namespace lodero::testing {

void waitForManagerQueue() { managerQueue().sync([] {}); }

}  // namespace lodero::testing

std::shared_ptr<LoderoUpgrader> LoderoUpgrader::create() {
    return std::shared_ptr<LoderoUpgrader>(new LoderoUpgrader());
}

LoderoUpgrader::~LoderoUpgrader() = default;

void LoderoUpgrader::log(Level level, const std::string& text) {
    std::shared_ptr<LULogCallback> callback;
    {
        std::lock_guard lock(logCallbackMutex());
        callback = installedLogCallback();
    }
    if (!callback) return;
    static const char* const kNames[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    const auto index = static_cast<int64_t>(level);
    callback->onLogMessage("[LoderoMacUpgrade] " + timeStamp() + " " + kNames[index] + ": " + text,
                           index);
}

bool LoderoUpgrader::startWithConfiguration(
    std::shared_ptr<const LoderoUpgradeConfiguration> configuration,
    std::shared_ptr<LULogCallback> logCallback,
    std::weak_ptr<LoderoExternalUpgraderDelegate> delegate, QANError* error) {
    if (logCallback) {
        std::lock_guard lock(logCallbackMutex());
        installedLogCallback() = std::move(logCallback);
    }
    auto refuse = [&](QANError e) {
        log(Level::Error, e.message);
        if (error) *error = std::move(e);
        return false;
    };
    if (!configuration) return refuse(refusal(5003, "配置对象不能为空"));
    {
        std::lock_guard lock(mutex_);
        if (started_) return refuse(refusal(5002, "SDK 已经启动"));
    }
    if (configuration->appId.empty()) return refuse(refusal(5003, "appId 不能为空"));
    if (configuration->appKey.empty()) return refuse(refusal(5003, "appKey 不能为空"));
    if (configuration->bundleId.empty()) return refuse(refusal(5003, "bundleId 不能为空"));
    {
        std::lock_guard lock(mutex_);
        configuration_ = configuration;
        delegate_ = std::move(delegate);
        started_ = true;
        guid_ = configuration->guid;
        sentu_ = configuration->sentu;
        profiles_ = configuration->profiles;
    }
    log(Level::Info, where(__func__, __LINE__, configuration->appId) + " SDK 启动成功");
    std::weak_ptr<LoderoUpgrader> weak = weak_from_this();
    managerQueue().async([weak] {
        if (auto self = weak.lock()) self->finishStartOnManagerQueue();
    });
    return true;
}

void LoderoUpgrader::finishStartOnManagerQueue() {
    QANError error;
    auto model = getConfigModelWithError(&error);
    if (!model || !model->apkBasicInfo || model->apkBasicInfo->plistUrl.empty()) {
        log(Level::Error, "no feed address in the cached update configuration");
    }
    std::shared_ptr<const LoderoUpgradeConfiguration> config;
    {
        std::lock_guard lock(mutex_);
        config = configuration_;
    }
    if (config) scheduleTimers(*config);
    std::weak_ptr<LoderoUpgrader> weak = weak_from_this();
    qan::dispatch::mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<LoderoExternalUpgraderDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            self->managerStarted_ = true;
            delegate = self->delegate_.lock();
        }
        if (delegate) delegate->didFinishStartWithError(*self, std::nullopt);
    });
}

void LoderoUpgrader::scheduleTimers(const LoderoUpgradeConfiguration& config) {
    using Seconds = std::chrono::duration<double>;
    constexpr uint64_t kDefaultCheckInterval = 86400;
    std::weak_ptr<LoderoUpgrader> weak = weak_from_this();
    std::vector<std::unique_ptr<qan::dispatch::Timer>> timers;
    auto every = [&](Seconds interval, qan::dispatch::Task task) {
        const auto period = std::chrono::duration_cast<qan::dispatch::Duration>(interval);
        auto timer =
            std::make_unique<qan::dispatch::Timer>(managerQueue(), period, period, std::move(task));
        timer->start();
        timers.push_back(std::move(timer));
    };
    auto pull = [weak] {
        if (auto self = weak.lock()) self->updateConfigWithCompletion(nullptr);
    };
    if (config.configUpdateMode & LoderoUpgradeConfiguration::kPullAtStart) pull();
    if ((config.configUpdateMode & LoderoUpgradeConfiguration::kPullPeriodically) &&
        config.configUpdateInterval > 0) {
        every(Seconds(config.configUpdateInterval), pull);
    }
    if (config.automaticallyChecksForUpdates) {
        const uint64_t seconds =
            config.updateCheckInterval ? config.updateCheckInterval : kDefaultCheckInterval;
        every(Seconds(static_cast<double>(seconds)), [weak] {
            if (auto self = weak.lock()) self->runUpdateCycle(1);
        });
    }
    std::lock_guard lock(mutex_);
    timers_ = std::move(timers);
}

bool LoderoUpgrader::requireStarted(const char* func, int line, const std::string& what) const {
    std::string appId;
    {
        std::lock_guard lock(mutex_);
        if (started_) return true;
        if (configuration_) appId = configuration_->appId;
    }
    log(Level::Error, where(func, line, appId) + " SDK 未启动，" + what);
    return false;
}

void LoderoUpgrader::check(bool refreshConfiguration, bool userInitiated) {
    std::weak_ptr<LoderoUpgrader> weak = weak_from_this();
    const SUUpdateCheck kind = userInitiated ? 0 : 1;
    auto cycle = [weak, kind] {
        if (auto self = weak.lock()) self->runUpdateCycle(kind);
    };
    if (!refreshConfiguration) {
        managerQueue().async(cycle);
        return;
    }
    // The cycle reads the configuration the refresh leaves behind, whatever its outcome.
    updateConfigWithCompletion([cycle](const std::optional<LUUpgradeModel>&, const QANError&) {
        managerQueue().async(cycle);
    });
}

void LoderoUpgrader::checkForUpdates() {
    if (requireStarted(__func__, __LINE__, "无法检查配置更新")) check(true, true);
}

void LoderoUpgrader::checkForUpdatesInBackground() {
    if (requireStarted(__func__, __LINE__, "无法检查配置更新")) check(true, false);
}

void LoderoUpgrader::checkForFeedUpdates() {
    if (requireStarted(__func__, __LINE__, "无法检查更新")) check(false, true);
}

void LoderoUpgrader::checkForFeedUpdatesInBackground() {
    if (requireStarted(__func__, __LINE__, "无法检查更新")) check(false, false);
}

std::string LoderoUpgrader::configKey() const {
    std::lock_guard lock(mutex_);
    return "gray_pkg_" + (configuration_ ? configuration_->appId : std::string());
}

std::optional<LUUpgradeModel> LoderoUpgrader::getConfigModelWithError(QANError* error) {
    LUConfigSource source;
    {
        std::lock_guard lock(mutex_);
        source = source_;
    }
    const auto json = source.cachedValue ? source.cachedValue(configKey()) : std::nullopt;
    if (!json) {
        if (error) *error = refusal(5004, "未找到升级配置");
        return std::nullopt;
    }
    return LUUpgradeModel::fromJson(*json, error);
}

void LoderoUpgrader::updateConfigWithCompletion(ConfigCompletion completion) {
    bool started;
    LUConfigSource source;
    {
        std::lock_guard lock(mutex_);
        started = started_;
        source = source_;
    }
    if (!started) {
        log(Level::Warn, "SDK 未启动，无法查询远程配置");
        if (completion) completion(std::nullopt, refusal(5001, "SDK 未启动，无法查询远程配置"));
        return;
    }
    if (!source.pull) {
        if (completion) completion(std::nullopt, refusal(5005, "未配置远程配置服务"));
        return;
    }
    source.pull(configKey(), [completion](std::optional<std::string> json, const QANError& error) {
        if (!completion) return;
        if (!json) return completion(std::nullopt, error);
        QANError parseError;
        auto model = LUUpgradeModel::fromJson(*json, &parseError);
        completion(model, model ? error : parseError);
    });
}

void LoderoUpgrader::setProfileValue(const std::string& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    profiles_[key] = value;
}

void LoderoUpgrader::switchIdentity(std::string LoderoUpgrader::*field, const std::string& value,
                                    const char* name, const char* func, int line) {
    if (!requireStarted(func, line, std::string("无法切换 ") + name)) return;
    if (value.empty()) {
        log(Level::Warn, std::string(name) + " 为空，忽略");
        return;
    }
    std::lock_guard lock(mutex_);
    this->*field = value;
}

void LoderoUpgrader::switchGuid(const std::string& guid) {
    switchIdentity(&LoderoUpgrader::guid_, guid, "guid", __func__, __LINE__);
}

void LoderoUpgrader::switchSentu(const std::string& sentu) {
    switchIdentity(&LoderoUpgrader::sentu_, sentu, "sentu", __func__, __LINE__);
}

nlohmann::json LoderoUpgrader::getVersionInfo() const {
    std::lock_guard lock(mutex_);
    if (!configuration_) return nlohmann::json::object();
    const auto& c = *configuration_;
    return {{"appId", c.appId},
            {"appKey", c.appKey},
            {"guid", guid_},
            {"sentu", sentu_},
            {"environment", c.environment},
            {"systemVersion", c.systemVersion},
            {"deviceType", c.deviceType},
            {"isDebugPackage", c.isDebugPackage},
            {"updateInterval", c.configUpdateInterval}};
}

void LoderoUpgrader::setInstaller(LUUpdateInstaller installer) {
    std::lock_guard lock(mutex_);
    installer_ = std::move(installer);
}

void LoderoUpgrader::setConfigSource(LUConfigSource source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

bool LoderoUpgrader::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string LoderoUpgrader::guid() const {
    std::lock_guard lock(mutex_);
    return guid_;
}

std::string LoderoUpgrader::sentu() const {
    std::lock_guard lock(mutex_);
    return sentu_;
}

std::map<std::string, std::string> LoderoUpgrader::profiles() const {
    std::lock_guard lock(mutex_);
    return profiles_;
}
