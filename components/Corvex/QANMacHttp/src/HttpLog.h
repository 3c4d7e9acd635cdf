#pragma once
// Every line of the client is written at INFO with the tag "QANMacHttp". The text is formatted
// on the calling thread and written, in order, from the client's own log thread: the logger's
// work (compression, files) stays off the main queue, where completions run.

#include <functional>
#include <string>

namespace qanmac_http {

void logInfo(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A line whose text is made on the log thread, in its turn: for long texts built from values
// the caller no longer needs.
void logInfoMadeLater(const char* file, const char* function, int line,
                      std::function<std::string()> makeText);

// Returns once every line handed over before the call, and every line this thread holds back
// in a LogBatch, has been handed to the logger.
void waitForLogWrites();

// While one is alive on a thread, that thread's lines are held back and handed to the log
// thread together (one wake-up instead of one per line) when the outermost one ends or
// flush() is called. Lines keep their order.
class LogBatch {
  public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

    // Hands over what this thread holds back so far.
    void flush();
};

}  // namespace qanmac_http

#define QANMACHTTP_LOG(...) ::qanmac_http::logInfo(__FILE__, __func__, __LINE__, __VA_ARGS__)
#define QANMACHTTP_LOG_MADE_LATER(...) \
    ::qanmac_http::logInfoMadeLater(__FILE__, __func__, __LINE__, __VA_ARGS__)
