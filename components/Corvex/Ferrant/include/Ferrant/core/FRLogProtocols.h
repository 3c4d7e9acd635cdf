#pragma once
// The logger the SDK writes through. Callers hand over finished messages; levels are
// 0 Verbose, 1 Debug, 2 Info, 3 Warn, 4 Error, 5 Fatal. App keys, signing words and request
// keys never go into a message.

#include <cstdint>
#include <string>
#include <vector>

namespace ferrant {

class TalonLogProtocol {
  public:
    virtual ~TalonLogProtocol() = default;
    virtual void log(int64_t level, const std::string& tag, const char* file, const char* func,
                     int32_t line, const std::string& message) = 0;
    virtual void log(int64_t level, const std::vector<std::string>& tags, const char* file,
                     const char* func, int32_t line, const std::string& message) = 0;
    // The lowest level kept.
    virtual void setLogLevel(int64_t level) = 0;
    virtual void flushLog() = 0;
};

}  // namespace ferrant
