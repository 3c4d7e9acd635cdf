#include "HttpLog.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "QANMacLog/QANMacLog.h"
#include "qan/dispatch/serial_queue.h"

namespace qanmac_http {

namespace {

qan::dispatch::SerialQueue& logQueue() {
    static qan::dispatch::SerialQueue queue("com.velmora.qanmac.http.log");
    return queue;
}

std::string format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

void logInfo(const char* file, const char* function, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    // File and function names are literals, alive for the whole program.
    logQueue().async([file, function, line, text = std::move(text)] {
        QANMacLog::sharedInstance()->log(QANMacLogLevelInfo, "QANMacHttp", file, function, line,
                                         std::optional<std::string>(text));
    });
}

void waitForLogWrites() {
    logQueue().sync([] {});
}

}  // namespace qanmac_http
