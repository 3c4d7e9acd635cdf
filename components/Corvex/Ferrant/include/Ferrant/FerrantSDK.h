#pragma once
// The remote configuration service: typed reads of pulled values by key, with the caller's
// default whenever a key has no value, plus identity and environment switches and pulls.
//
//   auto sdk = FerrantSDK::createSDKWithSettings(settings);
//   sdk->addConfigEventListener(listener);                // weakly held
//   int64_t timeout = sdk->intValueWithKey("key_open_app_request_timeout_sec", 3);
//   sdk->updateConfigWithCompleteHandler([](const QANError& error) { ... });
//
// Values live in a key-value store per app, environment and guid, so they survive restarts
// and a guid or environment switch never mixes two identities' values. A pull posts the
// settings to the host's HTTP implementation at "/ferrant/v1/config/pull" and expects
// {"configs": [{"key": k, "value": text, "switch": n}, ...]}: the full set, replacing what
// was stored. All operations are thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ferrant/FRConfigEventListener.h"
#include "Ferrant/FRConfigInfo.h"
#include "Ferrant/FerrantEnvIds.h"
#include "Ferrant/FerrantSDKSettings.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/error/qan_error.h"

inline constexpr const char* FerrantErrorDomain = "FerrantErrorDomain";
inline constexpr int64_t FerrantErrorNoNetwork = -1;
inline constexpr int64_t FerrantErrorBadReply = -2;

class FerrantSDK : public std::enable_shared_from_this<FerrantSDK> {
  public:
    using CompleteHandler = std::function<void(const QANError& error)>;

    // None when `settings` is none. The service keeps a copy of `settings`. Loads the stored
    // configuration and, when the update mode asks for it, starts a full pull. `listener`
    // (optional) is registered before either can report, so it hears the start-up events.
    static std::shared_ptr<FerrantSDK> createSDKWithSettings(
        std::shared_ptr<FerrantSDKSettings> settings,
        std::weak_ptr<FRConfigEventListener> listener = {});
    ~FerrantSDK();
    FerrantSDK(const FerrantSDK&) = delete;
    FerrantSDK& operator=(const FerrantSDK&) = delete;

    void addConfigEventListener(std::weak_ptr<FRConfigEventListener> listener);

    bool isSwitchOn(const std::string& key, bool defaultValue);
    int64_t intValueWithKey(const std::string& key, int64_t defaultValue);
    float floatValueWithKey(const std::string& key, float defaultValue);
    std::optional<std::string> stringValueWithKey(const std::string& key,
                                                  const std::optional<std::string>& defaultValue);
    // The stored JSON text parsed as an array (map: an object); the default otherwise.
    std::optional<nlohmann::json> arrayValueWithKey(
        const std::string& key, const std::optional<nlohmann::json>& defaultValue);
    std::optional<nlohmann::json> mapValueWithKey(
        const std::string& key, const std::optional<nlohmann::json>& defaultValue);
    std::vector<std::string> allConfigKeys();
    std::optional<FRConfigInfo> configInfoWithKey(const std::string& key);

    void setSentu(const std::string& sentu);
    void switchGuid(const std::string& guid);
    void switchEnvironment(const std::string& envId);
    // An empty key is logged and ignored.
    void setProfileValue(const std::string& value, const std::string& key);
    // The handler (may be empty) runs on the event queue when the pull ends.
    void updateConfigWithCompleteHandler(CompleteHandler handler);

    // A copy of the current settings.
    FerrantSDKSettings settings() const;

    // Blocks until every event queued so far has been delivered. Must not be called from a
    // listener.
    void waitForPendingEvents();

  private:
    explicit FerrantSDK(std::shared_ptr<FerrantSDKSettings> settings);
    void openStorage();
    // Stores a new guid or environment, moves to its store and pulls when the mode asks.
    void switchIdentity(const char* logFormat, const std::string& value,
                        const std::string& (FerrantSDKSettings::*get)() const,
                        void (FerrantSDKSettings::*set)(const std::string&));
    // Reads the record and reports the read to the listeners.
    std::optional<FRConfigInfo> readAndReport(const std::string& key);
    // The stored JSON text parsed, when it is of the wanted kind; the default otherwise.
    std::optional<nlohmann::json> jsonValueWithKey(
        const std::string& key, const std::optional<nlohmann::json>& defaultValue,
        bool (nlohmann::json::*isWanted)() const noexcept);
    void pull(CompleteHandler handler);
    void applyReply(const std::string& reply, const std::string& storageId, QANError& error,
                    std::vector<std::string>& changed);
    std::string storageIdLocked() const;
    void log(int64_t level, const char* format, const std::string& arg);
    void forEachListener(const std::function<void(FRConfigEventListener&)>& fn);

    mutable std::mutex mutex_;
    std::shared_ptr<FerrantSDKSettings> settings_;
    std::shared_ptr<TalonKVStorage> storage_;
    std::string storageId_;
    std::vector<std::weak_ptr<FRConfigEventListener>> listeners_;
    qan::dispatch::SerialQueue eventQueue_{"FRConfigManagerEventListenQueue"};
    qan::dispatch::SerialQueue requestQueue_{"FRConfigManagerRequestFinishedQueue"};
};
