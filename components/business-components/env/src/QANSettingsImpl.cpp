#include "KestromEnv/QANSettingsImpl.h"

#include <atomic>
#include <mutex>

#include "QANMacLog/QANMacLogC.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

class PublicStoreSettings final : public QANSettingsImpl {
  public:
    explicit PublicStoreSettings(QANMacTessel* store) : store_(store) {}

    void setValue(const nlohmann::json& value, const std::string& key,
                  const std::string& packageName) override {
        std::lock_guard lock(mutex_);
        nlohmann::json all = readAll();
        nlohmann::json& package = all[packageName];
        if (!package.is_object()) package = nlohmann::json::object();
        package[key] = value;
        store().setString(all.dump(), kPackageSettingsKey);
    }

    std::optional<nlohmann::json> valueForKey(const std::string& key,
                                              const std::string& packageName) override {
        std::lock_guard lock(mutex_);
        nlohmann::json all = readAll();
        auto package = all.find(packageName);
        if (package == all.end() || !package->is_object()) return std::nullopt;
        auto value = package->find(key);
        if (value == package->end() || value->is_null()) return std::nullopt;
        return *value;
    }

  private:
    QANMacTessel& store() { return store_ ? *store_ : QANMacTessel::publicTessel(); }

    // A missing dictionary reads as an empty one; so does an unreadable one, with an error line.
    nlohmann::json readAll() {
        auto text = store().getStringForKey(kPackageSettingsKey);
        if (!text) return nlohmann::json::object();
        auto all = nlohmann::json::parse(*text, nullptr, false);
        if (all.is_object()) return all;
        QANMacLogC_Logf(4, "QANSettingsImpl", __FILE__, __func__, __LINE__,
                        "packageSettings is not a JSON object; read as empty");
        return nlohmann::json::object();
    }

    QANMacTessel* store_;
    std::mutex mutex_;
};

std::mutex gSharedMutex;
std::shared_ptr<QANSettingsImpl> gShared;

}  // namespace

QANSettingsImpl& QANSettingsImpl::sharedInstance() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = makePublicStoreSettings();
    return *gShared;
}

void QANSettingsImpl::setSharedInstance(std::shared_ptr<QANSettingsImpl> settings) {
    std::lock_guard lock(gSharedMutex);
    // A caller may still hold the reference sharedInstance() gave: replaced ones stay alive.
    static std::vector<std::shared_ptr<QANSettingsImpl>> retired;
    if (gShared) retired.push_back(gShared);
    gShared = std::move(settings);
}

std::shared_ptr<QANSettingsImpl> QANSettingsImpl::makePublicStoreSettings(QANMacTessel* store) {
    return std::make_shared<PublicStoreSettings>(store);
}

const std::vector<std::string>& QANSettingsDefine::defaultResolutionLabels() {
    static const std::vector<std::string> labels = {
        "自动", "超清（4K）", "准超清（2K）", "高清（1080P）", "标清（900P）", "准标清（720P）"};
    return labels;
}

const std::vector<std::string>& QANSettingsDefine::defaultAspectRatioLabels() {
    static const std::vector<std::string> labels = {"21:9", "16:9", "16:10", "3:2", "4:3", "2:1"};
    return labels;
}

bool QANSettingsImpl::isOn(const std::optional<nlohmann::json>& value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    return value->is_number() && value->get<double>() != 0;
}

int64_t QANSettingsImpl::globalCloseButtonAction() {
    std::optional<nlohmann::json> value = globalValueForKey("closeStoreButtonAction");
    return value && value->is_number_integer() ? value->get<int64_t>() : 0;
}

bool QANSettingsImpl::showComputerHealthStatus() {
    return isOn(globalValueForKey("showComputerHealthStatusKey"));
}

void QANSettingsImpl::handleStoreWillTerminateWithReason(int64_t reason) {
    static std::atomic<bool> handled{false};
    if (handled.exchange(true)) return;
    QANMacLogC_Logf(2, "QANSettingsImpl", __FILE__, __func__, __LINE__,
                    "handleStoreWillTerminateWithReason: %ld", static_cast<long>(reason));
}

void QANSettingsImpl::resumeVitraneAfterStoreBecameVisible() {
    QANMacLogC_Logf(2, "QANSettingsImpl", __FILE__, __func__, __LINE__,
                    "resumeVitraneAfterStoreBecameVisible");
}

void QANSettingsImpl::setupStatusBarOnLaunchWithBackgroundMode(bool backgroundMode,
                                                               bool userVisibleInstall) {
    QANMacLogC_Logf(2, "QANSettingsImpl", __FILE__, __func__, __LINE__,
                    "setupStatusBarOnLaunch: backgroundMode=%d userVisibleInstall=%d",
                    backgroundMode ? 1 : 0, userVisibleInstall ? 1 : 0);
}
