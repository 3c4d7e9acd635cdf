// The three upload operations: the default logger's files, the main log directories, and
// everything (all loggers plus given and registered paths).
#include <filesystem>
#include <set>
#include <system_error>

#include "GHOS_Diagnose/GHLogSDK.h"
#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "qan/paths/paths.h"
#include "upload_log.h"

namespace fs = std::filesystem;

namespace {

using Collected = std::set<std::string>;

// The log lines that tell a caller's extra path from a registered one; null prints nothing.
struct ExtraPathMessages {
    const char* missing;
    const char* withMmap;
    const char* withoutMmap;
    const char* invalidEntry;
    const char* invalidFile;
};

constexpr ExtraPathMessages kGivenPathMessages{
    "[QANMacLogUpload] [WARN] Extra path provided does not exist and will be ignored: %@",
    "[QANMacLogUpload] Directory '%@' contains mmap files. Applying time filter.",
    "[QANMacLogUpload] Directory '%@' does not contain mmap files. Including all contents.",
    "[QANMacLogUpload] Skipping invalid directory: %@",
    "[QANMacLogUpload] Skipping invalid single path: %@",
};

constexpr ExtraPathMessages kRegisteredPathMessages{
    "[QANMacLogUpload] [WARN] Tessel registered path does not exist: %@",
    "[QANMacLogUpload] Tessel directory '%@' contains mmap files. Applying time filter.",
    "[QANMacLogUpload] Tessel directory '%@' does not contain mmap files. Including all contents.",
    nullptr,
    nullptr,
};

void collectExtraPath(QANMacLogUpload& upload, const std::string& path, double startTime,
                      double endTime, const ExtraPathMessages& messages, Collected& collected) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        UPLOAD_INFO(messages.missing, path.c_str());
        return;
    }
    if (!fs::is_directory(path, ec)) {
        if (QANMacLogUpload::isValidFileForUpload(path)) {
            collected.insert(path);
        } else if (messages.invalidFile) {
            UPLOAD_INFO(messages.invalidFile, path.c_str());
        }
        return;
    }
    if (QANMacLogUpload::directoryContainsMmapFiles(path)) {
        UPLOAD_INFO(messages.withMmap, path.c_str());
        for (auto& file : upload.findFilesInDirectory(path, startTime, endTime)) {
            collected.insert(std::move(file));
        }
        return;
    }
    UPLOAD_INFO(messages.withoutMmap, path.c_str());
    for (fs::directory_iterator it(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string entry = it->path().string();
        if (QANMacLogUpload::isValidPathForUpload(entry)) {
            collected.insert(entry);
        } else if (messages.invalidEntry) {
            UPLOAD_INFO(messages.invalidEntry, path.c_str());
        }
    }
}

void uploadCollected(const Collected& collected, const std::string& tag, const std::string& summary,
                     QANMacLogUpload::UploadCompletion completion) {
    UPLOAD_INFO("[QANMacLogUpload] uploadAllLogs original files list:");
    const auto safe = QANMacLogUpload::filterEmptyFiles(
        std::vector<std::string>(collected.begin(), collected.end()));
    UPLOAD_INFO("[QANMacLogUpload] uploadAllLogs calling GHLogSDK with %lu safe files",
                static_cast<unsigned long>(safe.size()));
    GHLogSDK::sharedInstance().uploadFiles(
        safe, tag, summary, std::nullopt,
        [completion = std::move(completion)](bool success, const std::string& errMsg) {
            UPLOAD_INFO("[QANMacLogUpload] uploadAllLogs completion: result=%d, errMsg=%@",
                        success ? 1 : 0, errMsg.c_str());
            if (completion) completion(success, errMsg);
        });
}

void finish(const QANMacLogUpload::UploadCompletion& completion, bool success,
            const std::string& message) {
    if (completion) completion(success, message);
}

std::vector<fs::path> mainLogDirectories() {
    const fs::path engine =
        qan::paths::logs("com.velmora.qanmac.engine") / "com.velmora.qanmac.engine";
    return {qan::paths::logs("com.velmora.qanmac") / "log_main", engine / "log_app_loader",
            engine / "log_phone_loader", engine / "log_qan_aosp", engine / "log_qan_mac"};
}

}  // namespace

void QANMacLogUpload::uploadLogWithTag(const std::string& tag, const std::string& summary,
                                       double startTime, double endTime,
                                       UploadCompletion completion) {
    if (!assertInit()) return finish(completion, false, kNotInitMessage);
    auto& proxy = GHOSLoggerProxy::defaultProxy();
    proxy.flushLog(true);
    const auto files = filterEmptyFiles(proxy.getPeroidLogFilesWithStartTime(startTime, endTime));
    GHLogSDK::sharedInstance().uploadFiles(files, tag, summary, std::nullopt,
                                           std::move(completion));
}

void QANMacLogUpload::uploadMainLogsWithTag(const std::string& tag, const std::string& summary,
                                            double startTime, double endTime,
                                            UploadCompletion completion) {
    if (!assertInit()) return finish(completion, false, kNotInitMessage);
    QANMacLog::flushAllLogs();
    if (qan::paths::logs("").empty()) {
        UPLOAD_ERROR("[QANMacLogUpload] Failed to find user's Library directory.");
        return finish(completion, false, kNoLibraryMessage);
    }
    UPLOAD_INFO(
        "[QANMacLogUpload] Start collecting files from main log directories with time filter...");
    Collected collected;
    for (const auto& dir : mainLogDirectories()) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            UPLOAD_INFO(
                "[QANMacLogUpload] [WARN] Main log directory does not exist and will be "
                "ignored: %@",
                dir.c_str());
            continue;
        }
        UPLOAD_INFO("[QANMacLogUpload] Applying time filter to directory: '%@'", dir.c_str());
        const auto found = findFilesInDirectory(dir.string(), startTime, endTime);
        if (found.empty()) {
            UPLOAD_INFO("[QANMacLogUpload] No files found in '%@' for the given time range.",
                        dir.c_str());
            continue;
        }
        UPLOAD_INFO("[QANMacLogUpload] Found %lu time-filtered files in '%@'.",
                    static_cast<unsigned long>(found.size()), dir.c_str());
        collected.insert(found.begin(), found.end());
    }
    UPLOAD_INFO("[QANMacLogUpload] (uploadMainLogs) Uploading merged list. Total paths: %lu",
                static_cast<unsigned long>(collected.size()));
    if (collected.empty()) {
        UPLOAD_INFO(
            "[QANMacLogUpload] No valid log files found from main directories. Nothing "
            "to upload.");
        return finish(completion, true, kNothingToUploadMessage);
    }
    uploadCollected(collected, tag, summary, std::move(completion));
}

void QANMacLogUpload::uploadAllLogsWithTag(const std::string& tag, const std::string& summary,
                                           double startTime, double endTime,
                                           const std::vector<std::string>& extraIncludedPaths,
                                           UploadCompletion completion) {
    if (!assertInit()) return finish(completion, false, kNotInitMessage);
    QANMacLog::flushAllLogs();
    Collected collected;
    for (const auto& path : QANMacLog::getAllLogFilesWithStartTime(startTime, endTime)) {
        if (isValidPathForUpload(path)) {
            collected.insert(path);
        } else {
            UPLOAD_INFO("[QANMacLogUpload] Skipping invalid main log path: %@", path.c_str());
        }
    }
    for (const auto& path : extraIncludedPaths) {
        collectExtraPath(*this, path, startTime, endTime, kGivenPathMessages, collected);
    }
    const auto registered = registeredPathsForUse();
    if (!registered.empty()) {
        UPLOAD_INFO("[QANMacLogUpload] Reading %lu registered extra paths from Tessel",
                    static_cast<unsigned long>(registered.size()));
    }
    for (const auto& path : registered) {
        collectExtraPath(*this, path, startTime, endTime, kRegisteredPathMessages, collected);
    }
    UPLOAD_INFO("[QANMacLogUpload] (uploadAllLogs) Uploading merged list. Total paths: %lu",
                static_cast<unsigned long>(collected.size()));
    if (collected.empty()) {
        UPLOAD_INFO("[QANMacLogUpload] No valid log files found. Nothing to upload.");
        return finish(completion, true, kNothingToUploadMessage);
    }
    uploadCollected(collected, tag, summary, std::move(completion));
}
