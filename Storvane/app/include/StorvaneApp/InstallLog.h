#pragma once
// The self-install check's own log, written before the SDK bundle's logger exists:
// "<Logs>/<bundle id>/QANInstallation.log", one "[yyyy-MM-dd HH:mm:ss.SSS] [tag] message" line
// per record, each also written to standard error as "[tag] message".
//
//   InstallLog::shared().log("QANInstall", "开始安装流程");
//   installLog("源路径: %s", path.c_str());            // printf form, tag "QANInstall"
//
// Once per process, when the path is first needed, a log larger than 512000 bytes is moved to
// "<log>.old" (replacing an older one) and an empty log is started. Records are appended under
// one process-wide lock, each opening, appending to and closing the file; a log that cannot be
// written loses the record, standard error still gets it.

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class InstallLog {
  public:
    static constexpr std::uintmax_t kRotateAboveBytes = 512000;
    static constexpr const char* kFileName = "QANInstallation.log";

    static InstallLog& shared();

    // A log at `path` (tests); the shared one lives under the store's Logs folder.
    explicit InstallLog(std::optional<std::filesystem::path> path = std::nullopt);

    void log(const std::string& tag, const std::string& message);
    std::filesystem::path path();

  private:
    std::filesystem::path preparedPath();  // under mutex_

    std::mutex mutex_;
    std::optional<std::filesystem::path> requested_;
    std::optional<std::filesystem::path> path_;
};

// One record with the tag "QANInstall".
void installLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, va_list args);
