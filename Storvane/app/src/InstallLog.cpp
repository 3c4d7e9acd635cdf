#include "StorvaneApp/InstallLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "StorvaneCore/QANMainBundle.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03lld", static_cast<long long>(millis));
    return text;
}

bool appendAll(const fs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

}  // namespace

std::string formatText(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return format;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

InstallLog& InstallLog::shared() {
    static InstallLog log;
    return log;
}

InstallLog::InstallLog(std::optional<fs::path> path) : requested_(std::move(path)) {}

fs::path InstallLog::path() {
    std::lock_guard lock(mutex_);
    return preparedPath();
}

fs::path InstallLog::preparedPath() {
    if (path_) return *path_;
    fs::path file;
    if (requested_) {
        file = *requested_;
    } else {
        std::string id = QANMainBundle::main().bundleIdentifier().value_or("");
        if (id.empty()) id = "com.velmora.qanmac";
        file = qan::paths::logs(id) / kFileName;
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const auto size = fs::file_size(file, ec);
    if (!ec && size > kRotateAboveBytes) {
        fs::path old = file;
        old += ".old";
        fs::remove(old, ec);
        fs::rename(file, old, ec);
        appendAll(file, "");
    } else if (!fs::exists(file, ec)) {
        appendAll(file, "");
    }
    path_ = file;
    return file;
}

void InstallLog::log(const std::string& tag, const std::string& message) {
    std::fprintf(stderr, "[%s] %s\n", tag.c_str(), message.c_str());
    std::lock_guard lock(mutex_);
    appendAll(preparedPath(), "[" + timestamp() + "] [" + tag + "] " + message + "\n");
}

void installLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = formatText(format, args);
    va_end(args);
    InstallLog::shared().log("QANInstall", message);
}
