#pragma once
// The flags the store keeps in the public key-value store so that the background service can
// tell a store that keeps crashing at launch, and so that a crash's logs are uploaded at the
// next launch.
//
//   StoreLaunchFlags flags;
//   flags.recordLaunchFlag();                   // once per launch, after the SDK set-up
//   flags.handleAppWillCrashNotification();     // from the crash reporter's announcement
//
// "appDidLaunchFlag" is YES from the launch until the store has run for the stable-run delay
// (remote "key_delay_restore_flag_time", 480 s by default) or ends normally; a crash within
// the delay leaves it YES. A crash announcement sets "crashLogPendingUpload" and
// "crashLogTimestamp"; the next launch uploads the logs of that time once and clears both.
// Each launch also writes the bundle's version and path and the domain-probe switch. Main
// thread, except the crash announcement, which may come from any thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

class QANMacTessel;
class QTimer;

class StoreLaunchFlags : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kLaunchFlagKey = "appDidLaunchFlag";
    static constexpr const char* kCrashCountKey = "crashCountRecord";
    static constexpr const char* kCrashPendingKey = "crashLogPendingUpload";
    static constexpr const char* kCrashTimeKey = "crashLogTimestamp";
    static constexpr const char* kBundleVersionKey = "marketBundleVersion";
    static constexpr const char* kBundlePathKey = "marketAppBundlePath";
    static constexpr const char* kDomainProbeKey = "domainProbeEnabled";
    static constexpr const char* kBundlePathNotification =
        "QANMainAppBundlePathDidUpdateNotification";
    static constexpr int64_t kDefaultStableRunSeconds = 480;

    // Every empty member takes the running program's.
    struct Environment {
        QANMacTessel* publicStore = nullptr;
        std::function<int64_t()> stableRunSeconds;  // remote "key_delay_restore_flag_time"
        std::function<bool()> domainProbeEnabled;   // remote "key_domain_probe_enabled"
        std::function<void(double crashTime)> uploadCrashLog;
        std::function<std::string()> bundlePath;
        std::function<std::optional<std::string>()> bundleVersion;
        std::function<double()> now;  // seconds since 1970
        // Posts a distributed notification with a JSON object text.
        std::function<void(const std::string& name, const std::string& userInfo)> post;
    };

    StoreLaunchFlags();
    explicit StoreLaunchFlags(Environment environment, QObject* parent = nullptr);
    ~StoreLaunchFlags() override;

    void recordLaunchFlag();
    void handleAppWillCrashNotification();
    // What a stable run and a normal end write: the launch flag NO, the crash count 0.
    static void clearLaunchFlag(QANMacTessel& store);

  private:
    QANMacTessel& store();

    Environment env_;
    QTimer* stableRunTimer_ = nullptr;
};
