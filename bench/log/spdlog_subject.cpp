#include <exception>
#include <memory>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "log_subject.h"

namespace qan::bench {
namespace {

constexpr const char* kLoggerName = "bench";

// spdlog's asynchronous logger as an application would set it up: the async factory's default
// queue (blocking when full) and one worker thread in front of a basic file sink. The pattern
// carries about what a relog line does: level, time with zone, pid, thread, tag, source place.
class SpdlogSubject final : public LogSubject {
  public:
    std::string name() const override { return "spdlog-async"; }

    bool open(const std::filesystem::path& dir, std::string& error) override {
        try {
            logger_ = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>(
                kLoggerName, (dir / "spdlog.log").string(), true);
            logger_->set_pattern("[%L][%Y-%m-%d %z %H:%M:%S.%e][%P, %t][%n][%s, %!, %#][%v");
            logger_->set_level(spdlog::level::info);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }

    void write(const LogMessage& message) override {
        logger_->log(spdlog::source_loc{__FILE__, __LINE__, "write"}, spdlog::level::info,
                     spdlog::string_view_t(message.text.data(), message.text.size()));
    }

    // Dropping the logger and shutting down the registry joins the worker after it has drained
    // the queue; the sink, and with it the file, goes with the last reference.
    void close() override {
        logger_.reset();
        spdlog::drop(kLoggerName);
        spdlog::shutdown();
    }

    int64_t countRecords(const std::filesystem::path& dir) const override {
        return CountMarkersInFiles(dir);
    }

  private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace

std::unique_ptr<LogSubject> MakeSpdlogSubject() { return std::make_unique<SpdlogSubject>(); }

}  // namespace qan::bench
