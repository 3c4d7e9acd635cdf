#pragma once
// The SDK's default logger: one line per record on standard error,
// "<time> <program>[<pid>] <level name> <tag> | <file>:<line> | <function> | <message>".
//
//   ferrant::FRLoggerImpl::sharedInstance()->log(2, "[Ferrant]", __FILE__, __func__, __LINE__,
//                                                "pulled");

#include <atomic>
#include <memory>

#include "Ferrant/core/FRLogProtocols.h"

namespace ferrant {

class FRLoggerImpl final : public TalonLogProtocol {
  public:
    // Keeps every level (currentLogLevel 0).
    static const std::shared_ptr<FRLoggerImpl>& sharedInstance();

    // "[FerrantLog][Verbose]" to "[FerrantLog][Fatal]" for 0 to 5, empty for 6, "(null)" else.
    static const char* levelName(int64_t level);

    int64_t currentLogLevel() const { return currentLogLevel_.load(std::memory_order_relaxed); }
    void setCurrentLogLevel(int64_t level) {
        currentLogLevel_.store(level, std::memory_order_relaxed);
    }

    // Records below currentLogLevel are dropped.
    void log(int64_t level, const std::string& tag, const char* file, const char* func,
             int32_t line, const std::string& message) override;
    // The tags joined with nothing between them.
    void log(int64_t level, const std::vector<std::string>& tags, const char* file,
             const char* func, int32_t line, const std::string& message) override;
    void setLogLevel(int64_t level) override { setCurrentLogLevel(level); }
    // Every line is written at once.
    void flushLog() override {}

  private:
    std::atomic<int64_t> currentLogLevel_{0};
};

}  // namespace ferrant
