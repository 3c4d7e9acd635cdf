#pragma once
// The SDK bundle's facade: one call at program start sets up, in a fixed order, the logger,
// the key-value store, the device identifier, crash reporting, analytics, remote
// configuration, log upload, remote resources and the login state, and keeps the device
// identifier of all of them in step when it arrives late or changes.
//
//   CorvexConfig config;
//   config.identifier = "main";
//   config.destDictName = "Qandor";
//   Corvex::sharedInstance().setupWithConfig(config, [](bool ok, const QANError& error) {
//       // on the main queue, once the device identifier is known (or known to be missing)
//   });
//   Corvex::sharedInstance().switchUser("42");
//   Corvex::sharedInstance().crell().addAttachLog("opened the store");
//
// Set-up runs on the caller's thread; its completion and the identifier hand-over run on the
// main queue (qan::dispatch::mainQueue()), so a program without a UI runs the main loop.
// Only the first set-up with a valid configuration counts; later ones change nothing.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Corvex/CorvexConfig.h"
#include "Corvex/SentuReachabilityMonitor.h"
#include "qan/error/qan_error.h"
#include "qan/notify/notification_center.h"
#include "qan/notify/observer_token.h"

class QANMacCrell;
class QANMacDataReport;
class QANMacDepona;
class QANMacHttp;
class QANMacLog;
class QANMacLogUpload;
class QANMacLogin;
class QANMacLoderoConfig;
class QANMacSentu;
class QANMacTessel;
class QANMacUpdateManager;
struct QANMacUpdateConfig;
namespace corvex::testing {
void resetBundle();
}

inline constexpr const char* CorvexErrorDomain = "Corvex";
inline constexpr int64_t CorvexErrorNoConfig = -1;   // "配置对象为空"
inline constexpr int64_t CorvexErrorBadConfig = -2;  // a field the set-up cannot use
inline constexpr const char* CorvexProxyErrorDomain = "Corvex-";
inline constexpr int64_t CorvexErrorFacadeReleased = -1;  // "Corvex 已释放"

// The re-fetch of a missing 36-character identifier when the network comes back waits this
// long after the previous one.
inline constexpr double CorvexSentuRefreshMinInterval = 30.0;

class Corvex : public std::enable_shared_from_this<Corvex> {
  public:
    // A default-made error means none.
    using SetupCompletion = std::function<void(bool success, const QANError& error)>;

    // What the device-identifier watch stands on; tests give their own monitor and clock.
    struct SentuWatchEnvironment {
        std::function<std::unique_ptr<SentuReachabilityMonitor>()> makeMonitor;
        std::function<double()> now;  // seconds since 1970
    };

    static Corvex& sharedInstance();

    Corvex(const Corvex&) = delete;
    Corvex& operator=(const Corvex&) = delete;
    ~Corvex();

    // No configuration, or one that cannot be used, is refused through the completion and
    // leaves the facade not set up.
    void setupWithConfig(const std::optional<CorvexConfig>& config, SetupCompletion completion);
    void setupAppStoreWithConfig(const QANMacUpdateConfig& config);
    void switchAppStoreSentu36(const std::string& sentu36);
    void applySentuSwitchToSubSDKs(const std::optional<std::string>& sentu36,
                                   const std::optional<std::string>& sentu16);
    void switchUser(const std::optional<std::string>& userId);
    // True selects the test environment.
    void switchEnvironment(bool isTestEnvironment);

    void startSentuReachabilityIfNeeded();
    void stopSentuReachabilityIfNeeded();
    void refreshSentuOnReachable();
    void onSentuDidBecomeReady(const qan::notify::Notification& notification);

    // The shared instance of each service; none is set up by asking.
    QANMacCrell& crell();
    QANMacDataReport& dataReport();
    // Ends the process when the default logger is not set up yet.
    std::shared_ptr<QANMacLog> log();
    QANMacSentu& sentu();
    QANMacDepona& depona();
    QANMacLoderoConfig& loderoConfig();
    QANMacTessel& tessel();
    QANMacLogUpload& logUpload();
    QANMacUpdateManager& upgrader();
    QANMacHttp& httpService();
    QANMacLogin& loginService();

    bool isInitialized() const { return isInitialized_.load(); }
    std::string cacheSentu() const;
    double lastSentuRefreshTime() const;
    bool isSentuWatchRunning() const;
    // Answers what the device-identifier facade asks before a token exchange.
    bool isNetworkReachable() const;

    // Takes effect for watches started afterwards.
    void setSentuWatchEnvironment(SentuWatchEnvironment environment);

  private:
    friend void corvex::testing::resetBundle();

    Corvex();
    void runSetup(const CorvexConfig& config, SetupCompletion completion);
    void continueWithSentu(const CorvexConfig& config, const SetupCompletion& completion,
                           const std::string& sentu16, const std::string& sentu36);
    void wireServiceHooks();
    void syncChannelToCrell();
    void onWatchStatus(SentuNetworkStatus status);

    std::atomic<bool> isInitialized_{false};
    mutable std::mutex mutex_;  // guards the fields below; never held while calling out
    std::string cacheSentu_;
    std::shared_ptr<SentuReachabilityMonitor> sentuReachability_;
    double lastSentuRefreshTime_ = 0;
    SentuWatchEnvironment watchEnvironment_;
    std::optional<QANMacHttpSettings> pendingHttpSettings_;
    qan::notify::ObserverToken readyObserver_;
};
