#include <cstdio>
#include <sys/utsname.h>

#include "QANMacUpdater/QANLUpgradeLogCallback.h"
#include "QANMacUpdater/QANUpdater.h"
#include "QANMacUpdater/QANUpdaterConfigSource.h"
#include "qan/defaults/defaults.h"
#include "qan/lifecycle/process_identity.h"
#include "updater_log.h"

namespace {

constexpr char kTag[] = "QANUpdater";

struct MachineInfo {
    std::string architecture;
    std::string systemVersion;
};

MachineInfo machineInfo() {
    struct utsname name {};
    if (uname(&name) != 0) return {"", "0.0.0"};
    long major = 0, minor = 0, patch = 0;
    std::sscanf(name.release, "%ld.%ld.%ld", &major, &minor, &patch);
    char version[64];
    std::snprintf(version, sizeof version, "%ld.%ld.%ld", major, minor, patch);
    return {name.machine, version};
}

}  // namespace

std::shared_ptr<QANUpdater> QANUpdater::create() {
    return std::shared_ptr<QANUpdater>(new QANUpdater());
}

QANUpdater::QANUpdater()
    : updater_(LoderoUpgrader::create()),
      delegate_(std::make_shared<QANUpgradeDelegate>()),
      userDriver_(std::make_shared<CustomSilentMarketUserDriver>()) {}

void QANUpdater::setUpWithConfig(std::shared_ptr<QANUpdaterParam> param) {
    if (!param) param = std::make_shared<QANUpdaterParam>();
    const MachineInfo machine = machineInfo();
    auto config = std::make_shared<LoderoUpgradeConfiguration>();
    config->appId = param->appId.value_or("");
    config->appKey = param->appKey.value_or("");
    config->guid = param->sentu36.value_or("");
    config->sentu = param->sentu36.value_or("");
    config->deviceType = machine.architecture;
    config->bundlePath = param->bundlePath;
    config->configUpdateInterval = param->configUpdateInterval;
    config->configUpdateMode = static_cast<uint64_t>(param->configUpdateMode);
    config->bundleId = param->bundleId.value_or("");
    config->systemVersion = machine.systemVersion;
    config->profiles = param->profiles.value_or(std::map<std::string, std::string>{});
    config->updateCheckInterval = param->updateCheckInterval;
    config->automaticallyDownloadsUpdates = param->automaticallyDownloadsUpdates;
    // Checks come only from this facade's operations, never from the framework's own schedule.
    config->automaticallyChecksForUpdates = false;
    config->userDriver = userDriver_;
    config->appVersion = param->appVersion.value_or("");
    config->edPublicKey = param->updatePublicKey.value_or("");

    userDriver_->setDelegate(param->externalDelegate);
    delegate_->setExternalDelegate(param->externalDelegate);
    delegate_->setUpgrader(weak_from_this());
    std::weak_ptr<QANUpdater> weak = weak_from_this();
    delegate_->setOnDidFinishStart([weak](const std::optional<QANError>& error) {
        if (auto self = weak.lock()) self->handleStartFinished(error);
    });
    {
        std::lock_guard lock(mutex_);
        updateParams_ = param;
        lastConfiguration_ = config;
        hasSetUp_ = true;
        isStartFinished_ = false;
    }

    updater_->setInstallSettings({param->runningBundlePath.value_or(""), param->relaunchArgv});
    // A started SDK refuses the new configuration below and keeps its source.
    if (!updater_->isStarted()) {
        updater_->setConfigSource(QANUpdaterConfigSource::make(*config, updater_));
    }

    QANError error;
    const bool started = updater_->startWithConfiguration(
        config, std::make_shared<QANLUpgradeLogCallback>(), delegate_, &error);
    auto info = updater_->getVersionInfo();
    info.erase("appKey");
    UPDATER_LOG(QANMacLogLevelInfo, kTag,
                "setupSDK res:%d error:%@ config:%@ delegate:%p systemVersion:%@", started ? 1 : 0,
                error.message.c_str(), info.dump().c_str(),
                static_cast<void*>(param->externalDelegate.get()), machine.systemVersion.c_str());
    if (!started) handleStartFinished(error);
}

void QANUpdater::handleStartFinished(const std::optional<QANError>& error) {
    std::vector<std::function<void()>> pending;
    {
        std::lock_guard lock(mutex_);
        if (isStartFinished_) return;
        isStartFinished_ = true;
        pending.swap(pendingStartRequests_);
    }
    if (pending.empty()) return;
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "SDK启动完成，放行排队中的请求。count:%lu error:%@",
                static_cast<unsigned long>(pending.size()),
                error ? error->message.c_str() : "(null)");
    for (auto& block : pending) block();
}

void QANUpdater::enqueueUntilStartFinished(std::function<void()> block, const std::string& desc) {
    size_t queued = 0;
    {
        std::lock_guard lock(mutex_);
        if (hasSetUp_ && !isStartFinished_) {
            pendingStartRequests_.push_back(std::move(block));
            queued = pendingStartRequests_.size();
        }
    }
    if (queued == 0) {
        block();
        return;
    }
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "SDK启动未完成，%@先排队。pending:%lu", desc.c_str(),
                static_cast<unsigned long>(queued));
}

void QANUpdater::runCheck(const char* name, bool clearSkipped, void (LoderoUpgrader::*check)()) {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "%@", name);
    userDriver_->setAction(CustomSilentMarketUserDriver::kActionInstall);
    if (clearSkipped) clearSkipUpdateRecord();
    ((*updater_).*check)();
}

void QANUpdater::checkForUpdates() {
    runCheck("checkForUpdates", false, &LoderoUpgrader::checkForUpdates);
}

void QANUpdater::checkForUpdatesInBackground() {
    runCheck("checkForUpdatesInBackground", true, &LoderoUpgrader::checkForUpdatesInBackground);
}

void QANUpdater::checkForFeedUpdates() {
    runCheck("checkForFeedUpdates", false, &LoderoUpgrader::checkForFeedUpdates);
}

void QANUpdater::checkForFeedUpdatesInBackground() {
    runCheck("checkForFeedUpdatesInBackground", true,
             &LoderoUpgrader::checkForFeedUpdatesInBackground);
}

void QANUpdater::skipFeedUpdates() {
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "skipUpdates");
    userDriver_->setAction(CustomSilentMarketUserDriver::kActionSkip);
    updater_->checkForFeedUpdates();
}

int64_t QANUpdater::getUserAction() const { return userDriver_->action(); }

std::optional<QANUpgradeModel> QANUpdater::getConfigModelWithError(QANError* error) {
    auto model = updater_->getConfigModelWithError(error);
    const std::string shown = model ? QANUpgradeModel::from(*model).description() : "(null)";
    UPDATER_LOG(QANMacLogLevelInfo, kTag, "getConfigModelWithError model:%@", shown.c_str());
    if (!model) return std::nullopt;
    return QANUpgradeModel::from(*model);
}

void QANUpdater::updateConfigWithCompletion(ConfigCompletion completion) {
    std::weak_ptr<QANUpdater> weak = weak_from_this();
    auto request = [weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->updater_->updateConfigWithCompletion(
            [completion](const std::optional<LUUpgradeModel>& model, const QANError& error) {
                std::optional<QANUpgradeModel> converted;
                if (model) converted = QANUpgradeModel::from(*model);
                UPDATER_LOG(QANMacLogLevelInfo, kTag,
                            "updateConfigWithCompletion2 model:%@ title:%@ newFeature:%@",
                            converted ? converted->description().c_str() : "(null)",
                            converted ? converted->title.c_str() : "(null)",
                            converted ? converted->theNewFeature.c_str() : "(null)");
                if (completion) completion(converted, error);
            });
    };
    // Runs on the caller's thread when it does not wait, so the guard lives in the block.
    enqueueUntilStartFinished(std::move(request), "配置拉取请求");
}

void QANUpdater::setProfileValue(const std::string& value, const std::string& key) {
    updater_->setProfileValue(value, key);
}

void QANUpdater::switchIdentity(const std::optional<std::string>& value, const char* name,
                                void (LoderoUpgrader::*apply)(const std::string&)) {
    const bool isGuid = std::string(name) == "Guid";
    if (!value || value->empty()) {
        UPDATER_LOG(QANMacLogLevelWarn, kTag, "switch%@ 传入空值，忽略", name);
        return;
    }
    std::weak_ptr<QANUpdater> weak = weak_from_this();
    const std::string id = *value;
    enqueueUntilStartFinished(
        [weak, id, name, apply] {
            auto self = weak.lock();
            if (!self) return;
            UPDATER_LOG(QANMacLogLevelInfo, kTag, "switch%@:%@", name, id.c_str());
            ((*self->updater_).*apply)(id);
        },
        isGuid ? "guid切换请求" : "sentu切换请求");
}

void QANUpdater::switchGuid(const std::optional<std::string>& guid) {
    switchIdentity(guid, "Guid", &LoderoUpgrader::switchGuid);
}

void QANUpdater::switchSentu(const std::optional<std::string>& sentu) {
    switchIdentity(sentu, "Sentu", &LoderoUpgrader::switchSentu);
}

void QANUpdater::clearSkipUpdateRecord() {
    const auto params = updateParams();
    std::string domain;
    if (params && params->bundlePath && params->bundleId) {
        domain = *params->bundleId;
    } else {
        domain = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    }
    if (domain.empty()) return;
    auto loaded = qan::defaults::Defaults::load(domain);
    if (!loaded) return;
    auto values = loaded.value();
    if (values.erase(kSkippedVersionKey) == 0) return;
    if (auto saved = qan::defaults::Defaults::save(domain, values); !saved) {
        UPDATER_LOG(QANMacLogLevelError, kTag, "clearSkipUpdateRecord failed:%@",
                    saved.error().c_str());
    }
}

std::shared_ptr<QANUpdaterParam> QANUpdater::updateParams() const {
    std::lock_guard lock(mutex_);
    return updateParams_;
}

bool QANUpdater::hasSetUp() const {
    std::lock_guard lock(mutex_);
    return hasSetUp_;
}

bool QANUpdater::isStartFinished() const {
    std::lock_guard lock(mutex_);
    return isStartFinished_;
}

std::shared_ptr<const LoderoUpgradeConfiguration> QANUpdater::lastConfiguration() const {
    std::lock_guard lock(mutex_);
    return lastConfiguration_;
}
