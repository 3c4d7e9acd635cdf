#pragma once
// Uploads the product's log files through the log-diagnosis service, keeps the list of extra
// paths other components register, and saves all logs into one zip archive.
//
//   auto& upload = QANMacLogUpload::sharedInstance();
//   upload.setupWithDeviceId(sentu, appId, appKey);
//   upload.addExtraFilePath(crashFolder);
//   upload.uploadAllLogsWithTag("user_report", "slow start", from, to, {},
//       [](bool ok, const std::string& message) { ... });
//   upload.saveLog("secret", onProgress, [](bool ok, const std::optional<std::string>& zip,
//                                           const QANError& error) { ... });
//
// Only files below the product's own Logs, Caches and Application Support folders are ever
// uploaded or saved (symbolic links are resolved first); the fixed stray log files in the
// temporary and shared folders count only when they are regular files of this user.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GHOS_Diagnose/GHLogSDKDataSource.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/error/qan_error.h"

class Tessel;
namespace qanlogupload::testing {
void resetLogUpload();
}

class QANMacLogUpload final : public GHLogSDKDataSource,
                              public std::enable_shared_from_this<QANMacLogUpload> {
  public:
    static constexpr char kLogTag[] = "QANMacLogUpload";
    static constexpr char kErrorDomain[] = "QANMacLogUpload";
    static constexpr char kExtraPathsKey[] = "qan_mac_log_upload_extra";
    static constexpr char kTesselId[] = "com.velmora.qanmac.logUploadTessel";
    static constexpr char kDebugUploadTag[] = "qan_use_debug";
    static constexpr char kNotInitMessage[] = "SDK not init";
    static constexpr char kNothingToUploadMessage[] = "No valid files to upload.";
    static constexpr char kNoLibraryMessage[] = "Cannot find Library directory.";

    using UploadCompletion = std::function<void(bool success, const std::string& message)>;
    // A path (or name) and a fraction from 0 to 1; on the main thread.
    using SaveProgress = std::function<void(const std::string& path, double fraction)>;
    // On the main thread.
    using SaveCompletion = std::function<void(
        bool success, const std::optional<std::string>& zipPath, const QANError& error)>;
    // Asks the user where to put the archive: the proposed file name and the file type in, the
    // chosen path out, or none when the user cancels. Runs on the main thread.
    using SavePanel = std::function<std::optional<std::string>(const std::string& proposedName,
                                                               const std::string& fileType)>;

    static QANMacLogUpload& sharedInstance();

    QANMacLogUpload();
    ~QANMacLogUpload() override;
    QANMacLogUpload(const QANMacLogUpload&) = delete;
    QANMacLogUpload& operator=(const QANMacLogUpload&) = delete;

    void setupWithDeviceId(const std::optional<std::string>& deviceId, const std::string& appId,
                           const std::string& appKey);
    void updateDeviceId(const std::optional<std::string>& deviceId);
    std::string deviceId() const;
    bool hasInit() const;

    void uploadLogWithTag(const std::string& tag, const std::string& summary, double startTime,
                          double endTime, UploadCompletion completion);
    void uploadMainLogsWithTag(const std::string& tag, const std::string& summary, double startTime,
                               double endTime, UploadCompletion completion);
    void uploadAllLogsWithTag(const std::string& tag, const std::string& summary, double startTime,
                              double endTime, const std::vector<std::string>& extraIncludedPaths,
                              UploadCompletion completion);

    // Changes run later, in order; a later read sees them.
    void addExtraFilePath(const std::string& path);
    void removeExtraFilePath(const std::string& path);
    void clearAllExtraFilePaths();
    std::set<std::string> currentExtraFilePaths();
    std::set<std::string> extraFilePaths();

    void saveLog(const std::optional<std::string>& password);
    void saveLog(const std::optional<std::string>& password, SaveProgress progress,
                 SaveCompletion completion);
    void saveLog(const std::optional<std::string>& password, SaveProgress progress,
                 SaveCompletion completion, bool useDefaultSavePanel);
    // Without a save panel a save that wants one leaves the archive in the Caches folder.
    void setSavePanel(SavePanel panel);

    void flushLog();

    // The valid files below `directory` created within the hour-aligned range.
    std::vector<std::string> findFilesInDirectory(const std::string& directory, double startTime,
                                                  double endTime);
    // From the start's whole hour to the last second of the end's hour.
    static std::pair<double, double> uploadTimeRange(double startTime, double endTime);
    static bool directoryContainsMmapFiles(const std::string& directory);
    static std::vector<std::string> filterEmptyFiles(
        const std::optional<std::vector<std::string>>& paths);
    static bool isValidFileForUpload(const std::string& path);
    static bool isValidDirectoryForUpload(const std::string& path);
    static bool isValidPathForUpload(const std::string& path);
    static bool directoryContainsValidFiles(const std::string& directory);

    std::string guidForGHLog() override;
    std::vector<std::string> whitelistForAutoUploadTags() override;
    std::vector<std::string> extraFilesForGHLogReport() override;

  private:
    friend void qanlogupload::testing::resetLogUpload();

    bool assertInit() const;
    void initSDK();
    std::shared_ptr<Tessel> extraPathStore();
    std::set<std::string> readExtraPaths();
    void changeExtraPaths(std::function<bool(std::set<std::string>&)> change,
                          std::function<void()> logChange);
    // The registered paths that stay inside the product's folders.
    std::vector<std::string> registeredPathsForUse();
    void saveInBackground(std::optional<std::string> password, SaveProgress progress,
                          SaveCompletion completion, bool useDefaultSavePanel);
    void offerSavePanel(const std::string& zipPath, const std::string& stamp);

    mutable std::mutex mutex_;
    bool hasInit_ = false;
    std::string deviceId_;
    std::string appId_;
    std::string appKey_;
    SavePanel savePanel_;
    std::mutex storeMutex_;
    std::shared_ptr<Tessel> tessel_;
    qan::dispatch::SerialQueue extraFileQueue_{"com.velmora.qanmaclogupload.extrafile"};
    qan::dispatch::SerialQueue saveQueue_{"com.velmora.qanmaclogupload.save"};
};
