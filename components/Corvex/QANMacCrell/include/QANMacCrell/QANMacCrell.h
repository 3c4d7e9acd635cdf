#pragma once
// Crash reporting for every program of the product: set-up of the crash reporter, custom and
// unhandled-crash reports, user values, the text attached to crash reports and the launch
// measurement.
//
//   auto& crell = QANMacCrell::sharedInstance();
//   crell.setupWithAppId(appId, appKey, deviceId, userId, channel, /*isRelease=*/true);
//   crell.addAttachLog("opened the store");
//   QANMacCrell::setUserValue("beta", "cohort");
//   QANMacCrell::reportExceptionWithCategory(1, "ParseError", "bad header", std::nullopt,
//                                            std::nullopt, /*terminateApp=*/false);
//   QANMacCrell::startSpan("loadStore", std::nullopt);
//   crell.setServiceHooks(hooks);   // once remote configuration and log upload run
//
// When the program dies of a crash, QANMacAppWillCrashNotification is posted first (see
// below), then the handler copies the pre-rendered attached log into the report. The logs
// around a crash are uploaded at the next start, once the set-up has run and the service hooks
// are in (switch "upload_crash_log", off by default).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "QANMacCrell/QANMacServiceHooks.h"
#include "crash/Crell.h"
#include "crash/CrellDelegate.h"

// Posted in this process (NotificationCenter, no object) when it is crashing, before the crash
// report is written. Observers run on the crash reporter's watcher thread while the crashing
// thread waits for them at most CrellDelegate::kCrashAnnouncementWait; an observer still
// running then does not keep the program from dying. Only set-up with crash capture on posts.
//
//   auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
//       QANMacAppWillCrashNotification, [](const auto&) { markCrashForNextLaunch(); });
inline constexpr const char* QANMacAppWillCrashNotification = "QANMacAppWillCrashNotification";

namespace crell_facade {
class AttachLog;
}
namespace qanmac_crell::testing {
void resetCrell();
}
namespace qan::dispatch {
class SerialQueue;
}

class QANMacCrell final : public CrellDelegate {
  public:
    static QANMacCrell& sharedInstance();

    explicit QANMacCrell(Crell& crell);
    ~QANMacCrell() override;
    QANMacCrell(const QANMacCrell&) = delete;
    QANMacCrell& operator=(const QANMacCrell&) = delete;

    // Needs the public key-value store to be set up when `channel` is empty.
    void setupWithAppId(const std::string& appId, const std::string& appKey,
                        const std::string& deviceId, const std::string& userId,
                        const std::string& channel, bool isRelease);
    void disableCrashMonitor();
    void updateUserIdentifier(const std::string& userIdentifier);
    void updateDeviceIdentifier(const std::string& deviceIdentifier);
    bool isInitialized() const;
    std::string appId() const;
    std::string appKey() const;

    // Dropped (with an error line) before the shared instance is set up.
    static void reportExceptionWithCategory(uint32_t category,
                                            const std::optional<std::string>& name,
                                            const std::optional<std::string>& reason,
                                            const std::optional<nlohmann::json>& callStack,
                                            const std::optional<nlohmann::json>& extraInfo,
                                            bool terminateApp);
    static void reportUnhandledCrashWithName(
        const std::optional<std::string>& name, const std::optional<std::string>& reason,
        const std::optional<std::vector<std::string>>& callStack);
    static void setUserValue(const std::optional<std::string>& value,
                             const std::optional<std::string>& key);
    // Hands a changed channel to the crash monitor as the user value "qanChannel".
    static void updateChannel(const std::optional<std::string>& channel);

    // The attached log: lines are added in call order on a serial queue, newest first, bounded
    // to its newest 64 KiB; one key=value line per key comes before them.
    void addAttachLog(const std::string& text);
    void addAttachLogPair(const std::string& value, const std::string& key);
    std::string getAttachLog() const;
    // Returns once every line added so far is in the attached log.
    void waitUntilAttachLogIsWritten();

    void uploadLog();
    void uploadLogWithCrashTime(double crashTime);
    // Posts QANMacAppWillCrashNotification.
    void crashWillBeReported(const CrellException& exception) noexcept override;
    // Runs inside the crash handler: answers the pre-rendered attached log and nothing else.
    std::string_view attachmentForException(const CrellException& exception) noexcept override;

    // Also uploads the logs around a crash of the previous run, once both are in place.
    void setServiceHooks(QANMacServiceHooks hooks);

    // The launch measurement; an empty span or tag name is refused with a warning.
    static void startSpan(const std::string& spanName,
                          const std::optional<std::string>& parentSpanName);
    static void endSpan(const std::string& spanName);
    static void endSpanFromLaunch(const std::string& spanName);
    static void endColdLaunch();
    static void addTag(const std::string& tagName);
    static void removeTag(const std::string& tagName);

  private:
    friend void qanmac_crell::testing::resetCrell();

    void handlePreviousCrashIfReady();

    Crell& crell_;
    mutable std::mutex mutex_;
    bool isInitialized_ = false;
    std::string appId_;
    std::string appKey_;
    QANMacServiceHooks hooks_;
    bool previousCrashHandled_ = false;
    std::unique_ptr<crell_facade::AttachLog> attachLog_;
    // Declared last: joined first, while the attached log it writes into still exists.
    std::unique_ptr<qan::dispatch::SerialQueue> logQueue_;
};
