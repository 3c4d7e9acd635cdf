#pragma once
// The log sink that the configuration and resource services write through; the host decides
// where the lines go.
//
//   logImpl->log(2, "Ferrant", __FILE__, __func__, __LINE__, "pulled %d keys", n);

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

class TalonLogProtocol {
  public:
    virtual ~TalonLogProtocol() = default;

    // `format` takes printf directives plus `%@` for a `const char*`.
    void log(int64_t level, const std::string& tag, const char* file, const char* func,
             int32_t line, const char* format, ...);
    void log(int64_t level, const std::vector<std::string>& tags, const char* file,
             const char* func, int32_t line, const char* format, ...);

    virtual void vlog(int64_t level, const std::string& tag, const char* file, const char* func,
                      int32_t line, const char* format, va_list args) = 0;
    virtual void vlog(int64_t level, const std::vector<std::string>& tags, const char* file,
                      const char* func, int32_t line, const char* format, va_list args) = 0;
    virtual void setLogLevel(int64_t level) = 0;
    virtual void flushLog() = 0;
};
