#pragma once
// The log record of relog and its levels.
//
//   ReLoggerInfo_t info = RELOGGER_INFO_INIT;
//   info.level = kLevelInfo;
//   info.tag = "Net";
//   gettimeofday(&info.time, nullptr);
//   relogger_Write(&info, "connected");
//
// A record borrows every text: they must stay valid until the write call returns.

#include <stdint.h>
#include <sys/time.h>

typedef int32_t TLogLevel;
enum : TLogLevel {
    kLevelVerbose = 0,
    kLevelDebug = 1,
    kLevelInfo = 2,
    kLevelWarn = 3,
    kLevelError = 4,
    kLevelFatal = 5,
    kLevelNone = 6,
};

typedef struct ReLoggerInfo_t {
    TLogLevel level;
    const char* tag;
    const char* file;
    const char* function;
    const char* sequence;     // printed in brackets after the tag, only when present
    const char* extra;        // printed in brackets after sequence, only when present
    const char* thread_name;  // printed right after the process and thread numbers
    int32_t line;
    struct timeval time;  // tv_sec 0 means "no time": the line shows an empty time field
    int64_t pid;          // -1 while not filled; filled at write time when all three are -1
    int64_t tid;
    int64_t maintid;  // tid == maintid marks a record of the main thread
    bool trace;
} ReLoggerInfo_t;

#define RELOGGER_INFO_INIT                                                                       \
    {                                                                                            \
        kLevelNone, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, {0, 0}, -1, -1, -1, \
            false                                                                                \
    }
