#include "Ferrant/core/FRLoggerImpl.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace ferrant {

const std::shared_ptr<FRLoggerImpl>& FRLoggerImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<FRLoggerImpl>(std::make_shared<FRLoggerImpl>());
    return *instance;
}

const char* FRLoggerImpl::levelName(int64_t level) {
    static constexpr const char* kNames[] = {"[FerrantLog][Verbose]",
                                             "[FerrantLog][Debug]",
                                             "[FerrantLog][Info]",
                                             "[FerrantLog][Warn]",
                                             "[FerrantLog][Error❌]",
                                             "[FerrantLog][Fatal]",
                                             ""};
    return level >= 0 && level <= 6 ? kNames[level] : "(null)";
}

void FRLoggerImpl::log(int64_t level, const std::string& tag, const char* file, const char* func,
                       int32_t line, const std::string& message) {
    if (level < currentLogLevel()) {
        return;
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // One write per line, so lines of several threads do not interleave.
    std::string text = std::string(stamp) + "." +
                       std::to_string(now.tv_usec / 1000 + 1000).substr(1) + " " +
                       program_invocation_short_name + "[" + std::to_string(getpid()) + "] " +
                       levelName(level) + " " + tag + " | " + (file ? file : "") + ":" +
                       std::to_string(line) + " | " + (func ? func : "") + " | " + message + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void FRLoggerImpl::log(int64_t level, const std::vector<std::string>& tags, const char* file,
                       const char* func, int32_t line, const std::string& message) {
    if (level < currentLogLevel()) {
        return;
    }
    std::string joined;
    for (const auto& tag : tags) joined += tag;
    log(level, joined, file, func, line, message);
}

}  // namespace ferrant
