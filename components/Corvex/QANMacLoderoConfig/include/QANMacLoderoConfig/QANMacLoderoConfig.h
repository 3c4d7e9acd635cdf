#pragma once
// The remote-configuration client of a program: switches and values by key, each read with a
// default of the caller's own, so a missing or not yet pulled configuration never blocks a
// feature.
//
//   auto& config = QANMacLoderoConfig::sharedInstance();
//   config.setupWithUserId(userId, sentu, /*isRelease=*/true, appId, appKey, std::nullopt);
//   int64_t timeout = config.intValueWithKey("key_open_app_request_timeout_sec", 3);
//   bool upload = config.isSwitchOn("upload_crash_log", false);
//
// Reads before set-up answer the default: a program that never sets the facade up (the
// background service) reads defaults only, which is logged once at INFO, not as an error per
// read. Switches and profile changes before set-up are refused with an error. Set-up, the
// switches and
// profile changes wait for the facade's queue, so they must not be called from a listener of
// the configuration events. The first full pull that ends without an error posts
// kQANLoderoConfigRequestFinishedNotification (no sender, no user info) on the default
// notification centre, once per process, on the service's event thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ferrant/FRConfigEventListener.h"
#include "Ferrant/FerrantSDK.h"
#include "Ferrant/FerrantSDKSettings.h"
#include "qan/dispatch/serial_queue.h"

namespace qanmac_lodero::testing {
void resetConfig();
}

inline constexpr const char* kQANLoderoConfigRequestFinishedNotification =
    "kQANLoderoConfigRequestFinishedNotification";

class QANMacLoderoConfig final : public FRConfigEventListener {
  public:
    static QANMacLoderoConfig& sharedInstance();

    // Once per process; a second call is refused with an error line and changes nothing.
    void setupWithUserId(const std::string& userId, const std::string& sentu, bool isRelease,
                         const std::string& appId, const std::string& appKey,
                         const std::optional<FerrantProfiles>& profiles);
    // Kept for callers; the user id given at set-up stays in force.
    void switchUserId(const std::string& userId);
    // An empty id is refused; the current id does nothing.
    void switchSentu(const std::string& sentu);
    void switchEnvironment(bool isRelease);
    void setProfileValue(const std::string& value, const std::string& key);

    bool isSwitchOn(const std::string& key, bool defaultValue);
    int64_t intValueWithKey(const std::string& key, int64_t defaultValue);
    float floatValueWithKey(const std::string& key, float defaultValue);
    std::optional<std::string> stringValueWithKey(const std::string& key,
                                                  const std::optional<std::string>& defaultValue);
    std::optional<nlohmann::json> arrayValueWithKey(
        const std::string& key, const std::optional<nlohmann::json>& defaultValue);
    std::optional<nlohmann::json> mapValueWithKey(
        const std::string& key, const std::optional<nlohmann::json>& defaultValue);
    std::vector<std::string> allConfigKeys();
    bool hasConfigInfoWithKey(const std::string& key);

    // None before set-up.
    std::shared_ptr<FerrantSDK> ferrantSDK() const { return locked(ferrantSDK_); }
    std::shared_ptr<FerrantSDKSettings> settings() const { return locked(settings_); }
    std::string userId() const { return locked(userId_); }
    std::string sentu() const { return locked(sentu_); }
    bool isRelease() const { return locked(isRelease_); }
    std::string appId() const { return locked(appId_); }
    std::string appKey() const { return locked(appKey_); }
    bool hasInit() const { return hasInit_.load(); }
    bool hasNotifiedFirstRequestFinished() const { return hasNotifiedFirstRequestFinished_.load(); }
    std::optional<FerrantProfiles> profiles() const { return locked(profiles_); }

    // The operating system's version as "major.minor.patch" ("0.0.0" when it cannot be read).
    static std::string systemVersion();
    static std::optional<std::string> qan_loderoConfigC_stringOrNil(const char* text);

    void onConfigInfoInited() override;
    void onConfigChanged(const std::vector<std::string>& keys) override;
    void onConfigRequestFinished(const QANError& error) override;
    void onConfigPullTypeAllProcessFinished(const QANError& error) override;
    void onGetConfigInfoInvoked(const std::string& key,
                                const std::optional<FRConfigInfo>& configInfo,
                                bool needReport) override;

    QANMacLoderoConfig(const QANMacLoderoConfig&) = delete;
    QANMacLoderoConfig& operator=(const QANMacLoderoConfig&) = delete;

  private:
    friend void qanmac_lodero::testing::resetConfig();

    QANMacLoderoConfig() = default;
    static const std::shared_ptr<QANMacLoderoConfig>& instance();
    void launchService();
    // The service once set-up has created it; logs the "not initialised" error otherwise.
    std::shared_ptr<FerrantSDK> checkInit() const;
    // The service for a read; before set-up none, which is said once per process.
    std::shared_ptr<FerrantSDK> serviceForRead() const;

    template <class T>
    T locked(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }

    mutable std::mutex mutex_;  // guards the fields below; held only briefly
    std::shared_ptr<FerrantSDK> ferrantSDK_;
    std::shared_ptr<FerrantSDKSettings> settings_;
    std::string userId_;
    std::string sentu_;
    bool isRelease_ = false;
    std::string appId_;
    std::string appKey_;
    std::optional<FerrantProfiles> profiles_;
    std::atomic<bool> hasInit_{false};
    std::atomic<bool> hasNotifiedFirstRequestFinished_{false};
    mutable std::atomic<bool> toldReadsAnswerDefaults_{false};
    qan::dispatch::SerialQueue configQueue_{"com.qanmac.loderoconfig.queue"};
};
