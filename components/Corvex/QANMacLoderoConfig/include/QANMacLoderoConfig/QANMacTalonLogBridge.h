#pragma once
// Writes the services' log lines (TalonLogProtocol) into the program's default logger.
// Subclasses decide which levels pass.
//
//   QANMacTalonLogBridge::write(QANMacLogLevelInfo, "QANMacDepona", __FILE__, __func__,
//                               __LINE__, "loaded %@", resId.c_str());
//   QANMacTalonLogBridge::setFlushHandler([] { QANMacLogUpload::sharedInstance().flush(); });
//
// Lines written before the default logger is set up are dropped (never fatal).

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "Ferrant/TalonLogProtocol.h"
#include "QANMacLog/QANMacLog.h"

class QANMacTalonLogBridge : public TalonLogProtocol {
  public:
    using FlushHandler = std::function<void()>;

    // 0..5 map to themselves; any other value (read as unsigned) is INFO.
    static QANMacLogLevel TalonLogLevelToQANLogLevel(int64_t level);
    // Each tag as "[tag]", in order: {"a", "b"} gives "[a][b]"; no tags give "".
    static std::string joinedTag(const std::vector<std::string>& tags);

    static void write(QANMacLogLevel level, const std::string& tag, const char* file,
                      const char* func, int32_t line, const char* format, ...);
    static void vwrite(QANMacLogLevel level, const std::string& tag, const char* file,
                       const char* func, int32_t line, const char* format, va_list args);

    // What flushLog() runs: the log upload's flush, once log upload exists. Process-wide; an
    // empty handler makes flushLog() do nothing.
    static void setFlushHandler(FlushHandler handler);

    void vlog(int64_t level, const std::string& tag, const char* file, const char* func,
              int32_t line, const char* format, va_list args) override;
    void vlog(int64_t level, const std::vector<std::string>& tags, const char* file,
              const char* func, int32_t line, const char* format, va_list args) override;
    void flushLog() override;

  protected:
    virtual bool accepts(int64_t level) const = 0;
};
