// Reading backend.json from disk, and the one log line per outcome.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "BackendLog.h"
#include "BackendSettings/BackendSettings.h"
#include "BackendSettings/BackendSettingsFormat.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace corvex::backend {

namespace {

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string shown(const std::string& host) { return host.empty() ? "(unset)" : host; }

std::string summary(const std::filesystem::path& file, const BackendSettings& s) {
    std::string apps;
    for (const auto& [program, keys] : s.apps) apps += (apps.empty() ? "" : ",") + program;
    return "backend from " + file.string() + ": scheme " + s.scheme + ", host " + shown(s.host) +
           ", long link " + shown(s.longLinkHost) + ", remote configuration " +
           shown(s.configHost) + ", auth token " + (s.authToken.empty() ? "unset" : "set") +
           ", update key " + (s.updatePublicKey.empty() ? "unset" : "set") + ", apps [" + apps +
           "]";
}

}  // namespace

void logOnce(int32_t level, const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> written;
    {
        std::lock_guard lock(mutex);
        if (!written.insert(line).second) return;
    }
    QANMacLogC_Logf(level, "BackendSettings", __FILE__, __func__, __LINE__, "%s", line.c_str());
}

ReadResult readBackendSettings(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return ReadResult::refused(std::string("cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) return ReadResult::refused("not a regular file");
    if (info.st_uid != ::getuid()) return ReadResult::refused("belongs to another user");
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        // It holds the backend's token.
        return ReadResult::refused("others may read it (mode " + modeText(info.st_mode) +
                                   "); make it 0600");
    }
    if (static_cast<std::size_t>(info.st_size) > format::kMaxBytes) {
        return ReadResult::refused("larger than " + std::to_string(format::kMaxBytes) + " bytes");
    }
    std::string text, error;
    switch (qan::fileio::readWholeFile(file, text, error)) {
        case qan::fileio::ReadOutcome::Missing:
            return {};
        case qan::fileio::ReadOutcome::Failed:
            return ReadResult::refused("cannot be read: " + error);
        case qan::fileio::ReadOutcome::Read:
            break;
    }
    return parseBackendSettings(text);
}

std::optional<BackendSettings> loadBackendSettings() {
    const std::filesystem::path file = qan::paths::backendSettings();
    ReadResult result = readBackendSettings(file);
    switch (result.status) {
        case ReadStatus::Missing:
            logOnce(QANMacLogLevelWarn, "no backend is set: " + file.string() +
                                            " is missing; backend services stay unconfigured");
            return std::nullopt;
        case ReadStatus::Refused:
            logOnce(QANMacLogLevelError,
                    "no backend is set: " + file.string() + " refused: " + result.problem);
            return std::nullopt;
        case ReadStatus::Loaded:
            logOnce(QANMacLogLevelInfo, summary(file, result.settings));
            return std::move(result.settings);
    }
    return std::nullopt;
}

}  // namespace corvex::backend
