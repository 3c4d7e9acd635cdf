#pragma once
// Writes "-> <name> <entry text>" when a scope begins and "<- <name> +<ms>, <exit text>" when
// it ends, both or neither as the process-wide threshold says at construction.
//
//   void Sync() {
//       XScopeTracer tracer(kLevelInfo, "Sync", "Sync", __FILE__, __func__, __LINE__, nullptr);
//       ...
//       tracer.Exit("done");
//   }

#include <string>
#include <sys/time.h>

#include "tarn/comm/relogger_info.h"

class XScopeTracer {
  public:
    XScopeTracer(TLogLevel level, const char* tag, const char* name, const char* file,
                 const char* function, int line, const char* entry);
    ~XScopeTracer();
    XScopeTracer(const XScopeTracer&) = delete;
    XScopeTracer& operator=(const XScopeTracer&) = delete;

    // The text of the exit record.
    void Exit(const std::string& message) { exit_message_ = message; }

  private:
    void WriteRecord(const char* text);

    bool enabled_;
    ReLoggerInfo_t info_;
    char name_[128] = {0};
    struct timeval start_ = {0, 0};
    std::string exit_message_;
};
