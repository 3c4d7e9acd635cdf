#pragma once
// Every line of the client is written at INFO with the tag "QANMacHttp". The text is formatted
// on the calling thread and written, in order, from the client's own log queue: the logger's
// work (compression, files) stays off the main queue, where completions run.

namespace qanmac_http {

void logInfo(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Returns once every line logged before the call has been handed to the logger.
void waitForLogWrites();

}  // namespace qanmac_http

#define QANMACHTTP_LOG(...) ::qanmac_http::logInfo(__FILE__, __func__, __LINE__, __VA_ARGS__)
