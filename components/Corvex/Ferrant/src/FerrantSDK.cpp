#include "Ferrant/FerrantSDK.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "Ferrant/TalonStorageId.h"

namespace {

constexpr const char* kTag = "Ferrant";
constexpr const char* kPullPath = "/ferrant/v1/config/pull";

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::optional<double> parseDouble(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> parseInt(const std::string& text) {
    const std::string t = trimmed(text);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec == std::errc() && ptr == t.data() + t.size() && !t.empty()) {
        return value;
    }
    auto real = parseDouble(t);
    if (real && *real >= -9.2e18 && *real <= 9.2e18) {
        return static_cast<int64_t>(*real);
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<FerrantSDK> FerrantSDK::createSDKWithSettings(
    std::shared_ptr<FerrantSDKSettings> settings, std::weak_ptr<FRConfigEventListener> listener) {
    if (!settings) {
        return nullptr;
    }
    // The service works on its own copy: the host may keep and change the one it passed.
    std::shared_ptr<FerrantSDK> sdk(
        new FerrantSDK(std::make_shared<FerrantSDKSettings>(*settings)));
    if (!listener.expired()) {
        sdk->addConfigEventListener(std::move(listener));
    }
    sdk->openStorage();
    sdk->log(2, "FerrantSDK created, store %@", sdk->storageId_);
    if (sdk->settings_->updateMode() & FerrantUpdateModeLaunch) {
        sdk->pull(nullptr);
    }
    return sdk;
}

FerrantSDK::FerrantSDK(std::shared_ptr<FerrantSDKSettings> settings)
    : settings_(std::move(settings)) {}

FerrantSDK::~FerrantSDK() = default;

std::string FerrantSDK::storageIdLocked() const {
    return talonStorageId("ferrant", {settings_->appId(), settings_->envId(), settings_->guid()});
}

void FerrantSDK::openStorage() {
    {
        std::lock_guard lock(mutex_);
        storageId_ = storageIdLocked();
        const auto& kv = settings_->depends()->kvImpl();
        storage_ = kv ? kv->storageWithId(storageId_) : nullptr;
    }
    eventQueue_.async([this] { forEachListener([](auto& l) { l.onConfigInfoInited(); }); });
}

void FerrantSDK::log(int64_t level, const char* format, const std::string& arg) {
    std::shared_ptr<TalonLogProtocol> logImpl = settings_->depends()->logImpl();
    if (logImpl) {
        logImpl->log(level, kTag, __FILE__, __func__, __LINE__, format, arg.c_str());
    }
}

void FerrantSDK::addConfigEventListener(std::weak_ptr<FRConfigEventListener> listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void FerrantSDK::forEachListener(const std::function<void(FRConfigEventListener&)>& fn) {
    std::vector<std::shared_ptr<FRConfigEventListener>> alive;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : listeners_) {
            if (auto strong = weak.lock()) {
                alive.push_back(std::move(strong));
            }
        }
    }
    for (const auto& listener : alive) {
        fn(*listener);
    }
}

std::optional<FRConfigInfo> FerrantSDK::configInfoWithKey(const std::string& key) {
    std::shared_ptr<TalonKVStorage> storage;
    {
        std::lock_guard lock(mutex_);
        storage = storage_;
    }
    if (!storage || key.empty()) {
        return std::nullopt;
    }
    auto text = storage->stringForKey(key);
    if (!text) {
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    auto info = FRConfigInfo::fromJson(key, parsed);
    if (!info) {
        log(4, "stored record of %@ is unreadable, ignored", key);
    }
    return info;
}

std::optional<FRConfigInfo> FerrantSDK::readAndReport(const std::string& key) {
    auto info = configInfoWithKey(key);
    eventQueue_.async([this, key, info] {
        forEachListener([&](auto& l) { l.onGetConfigInfoInvoked(key, info, info.has_value()); });
    });
    return info;
}

bool FerrantSDK::isSwitchOn(const std::string& key, bool defaultValue) {
    auto info = readAndReport(key);
    if (info && info->switchValue == FRSwitchValueOn) {
        return true;
    }
    if (info && info->switchValue == FRSwitchValueOff) {
        return false;
    }
    return defaultValue;
}

int64_t FerrantSDK::intValueWithKey(const std::string& key, int64_t defaultValue) {
    auto info = readAndReport(key);
    auto value = info ? parseInt(info->configValue) : std::nullopt;
    return value.value_or(defaultValue);
}

float FerrantSDK::floatValueWithKey(const std::string& key, float defaultValue) {
    auto info = readAndReport(key);
    auto value = info ? parseDouble(info->configValue) : std::nullopt;
    return value ? static_cast<float>(*value) : defaultValue;
}

std::optional<std::string> FerrantSDK::stringValueWithKey(
    const std::string& key, const std::optional<std::string>& defaultValue) {
    auto info = readAndReport(key);
    return info ? std::optional<std::string>(info->configValue) : defaultValue;
}

std::optional<nlohmann::json> FerrantSDK::jsonValueWithKey(
    const std::string& key, const std::optional<nlohmann::json>& defaultValue,
    bool (nlohmann::json::*isWanted)() const noexcept) {
    auto info = readAndReport(key);
    if (info) {
        auto parsed = nlohmann::json::parse(info->configValue, nullptr, false);
        if ((parsed.*isWanted)()) {
            return parsed;
        }
    }
    return defaultValue;
}

std::optional<nlohmann::json> FerrantSDK::arrayValueWithKey(
    const std::string& key, const std::optional<nlohmann::json>& defaultValue) {
    return jsonValueWithKey(key, defaultValue, &nlohmann::json::is_array);
}

std::optional<nlohmann::json> FerrantSDK::mapValueWithKey(
    const std::string& key, const std::optional<nlohmann::json>& defaultValue) {
    return jsonValueWithKey(key, defaultValue, &nlohmann::json::is_object);
}

std::vector<std::string> FerrantSDK::allConfigKeys() {
    std::shared_ptr<TalonKVStorage> storage;
    {
        std::lock_guard lock(mutex_);
        storage = storage_;
    }
    return storage ? storage->allKeys() : std::vector<std::string>{};
}

void FerrantSDK::setSentu(const std::string& sentu) {
    log(2, "setSentu: %@", sentu);
    std::lock_guard lock(mutex_);
    settings_->setSentu(sentu);
}

void FerrantSDK::switchGuid(const std::string& guid) {
    switchIdentity("switchGuid: %@", guid, &FerrantSDKSettings::guid, &FerrantSDKSettings::setGuid);
}

void FerrantSDK::switchEnvironment(const std::string& envId) {
    switchIdentity("switchEnvironment: %@", envId, &FerrantSDKSettings::envId,
                   &FerrantSDKSettings::setEnvId);
}

void FerrantSDK::switchIdentity(const char* logFormat, const std::string& value,
                                const std::string& (FerrantSDKSettings::*get)() const,
                                void (FerrantSDKSettings::*set)(const std::string&)) {
    {
        std::lock_guard lock(mutex_);
        if ((*settings_.*get)() == value) {
            return;
        }
        (*settings_.*set)(value);
    }
    log(2, logFormat, value);
    openStorage();
    if (settings_->updateMode() & FerrantUpdateModeLaunch) {
        pull(nullptr);
    }
}

void FerrantSDK::setProfileValue(const std::string& value, const std::string& key) {
    if (key.empty()) {
        log(4, "setProfileValue: empty key ignored (value %@)", value);
        return;
    }
    std::lock_guard lock(mutex_);
    settings_->setProfileValue(value, key);
}

FerrantSDKSettings FerrantSDK::settings() const {
    std::lock_guard lock(mutex_);
    return *settings_;
}

void FerrantSDK::updateConfigWithCompleteHandler(CompleteHandler handler) {
    pull(std::move(handler));
}

void FerrantSDK::waitForPendingEvents() {
    requestQueue_.sync([] {});
    eventQueue_.sync([] {});
}

void FerrantSDK::pull(CompleteHandler handler) {
    nlohmann::json body;
    std::string storageId;
    std::shared_ptr<LoderoTalonNetworkProtocol> http;
    {
        std::lock_guard lock(mutex_);
        body = {{"appId", settings_->appId()},
                {"appKey", settings_->appKey()},
                {"systemId", settings_->systemId()},
                {"guid", settings_->guid()},
                {"sentu", settings_->sentu()},
                {"envId", settings_->envId()},
                {"platform", settings_->platform()},
                {"isDebugPackage", settings_->isDebugPackage()},
                {"deviceType", settings_->deviceType()},
                {"systemVersion", settings_->systemVersion()},
                {"profiles", settings_->profiles()}};
        storageId = storageId_;
        http = settings_->depends()->httpImpl();
    }
    std::weak_ptr<FerrantSDK> weak = weak_from_this();
    auto finish = [weak, storageId, handler = std::move(handler)](
                      const std::optional<std::string>& reply, QANError error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<std::string> changed;
        if (!error) {
            self->applyReply(reply.value_or(""), storageId, error, changed);
        }
        FerrantSDK* sdk = self.get();
        if (error) {
            sdk->log(4, "config pull failed: %@", error.message);
        }
        sdk->requestQueue_.async([sdk, error] {
            sdk->forEachListener([&](auto& l) { l.onConfigRequestFinished(error); });
        });
        sdk->eventQueue_.async([sdk, error, changed, handler] {
            if (!changed.empty()) {
                sdk->forEachListener([&](auto& l) { l.onConfigChanged(changed); });
            }
            sdk->forEachListener([&](auto& l) { l.onConfigPullTypeAllProcessFinished(error); });
            if (handler) {
                handler(error);
            }
        });
    };
    if (!http) {
        finish(std::nullopt, QANError{FerrantErrorDomain, FerrantErrorNoNetwork,
                                      "no HTTP implementation configured"});
        return;
    }
    http->postJson(kPullPath, body.dump(),
                   [finish](const std::optional<std::string>& reply, const QANError& error) {
                       finish(reply, error);
                   });
}

void FerrantSDK::applyReply(const std::string& reply, const std::string& storageId, QANError& error,
                            std::vector<std::string>& changed) {
    const auto bad = [&error](const std::string& why) {
        error = QANError{FerrantErrorDomain, FerrantErrorBadReply,
                         "malformed configuration reply: " + why};
    };
    auto parsed = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object() || !parsed.contains("configs") || !parsed["configs"].is_array()) {
        return bad("no configs array");
    }
    // Everything is checked before anything is written, so a bad reply changes nothing.
    std::map<std::string, FRConfigInfo> incoming;
    for (const auto& item : parsed["configs"]) {
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string()) {
            return bad("an entry without a key");
        }
        const std::string key = item["key"].get<std::string>();
        auto info = FRConfigInfo::fromJson(key, item);
        if (!info) {
            return bad("entry " + key + " is not a record");
        }
        incoming[key] = *info;
    }
    std::lock_guard lock(mutex_);
    if (storageId != storageId_ || !storage_) {
        error = QANError{FerrantErrorDomain, FerrantErrorBadReply,
                         storage_ ? "identity changed during the pull; reply dropped"
                                  : "configuration store unavailable"};
        return;
    }
    for (const auto& key : storage_->allKeys()) {
        if (!incoming.count(key)) {
            storage_->removeValueForKey(key);
            changed.push_back(key);
        }
    }
    for (const auto& [key, info] : incoming) {
        const std::string text = info.toJson().dump();
        if (storage_->stringForKey(key) != text) {
            storage_->setString(text, key);
            changed.push_back(key);
        }
    }
}
