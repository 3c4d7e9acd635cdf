#include <mutex>

#include <glog/logging.h>

#include "log_subject.h"

namespace qan::bench {
namespace {

// glog writes synchronously on the caller's thread under its own lock; INFO records are
// buffered in the file stream and flushed explicitly at close.
class GlogSubject final : public LogSubject {
  public:
    std::string name() const override { return "glog"; }

    bool open(const std::filesystem::path& dir, std::string& error) override {
        static std::once_flag once;
        std::call_once(once, [] {
            FLAGS_logtostderr = false;
            FLAGS_alsologtostderr = false;
            FLAGS_stderrthreshold = google::GLOG_FATAL;
            google::InitGoogleLogging("relog_bench");
            for (auto severity : {google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL}) {
                google::SetLogDestination(severity, "");
            }
            google::SetLogSymlink(google::GLOG_INFO, "");
        });
        base_ = (dir / "glog.").string();
        google::SetLogDestination(google::GLOG_INFO, base_.c_str());
        error.clear();
        return true;
    }

    void write(const LogMessage& message) override { LOG(INFO) << message.text; }

    // An empty destination closes the current file and stops writing until the next open.
    void close() override {
        google::FlushLogFiles(google::GLOG_INFO);
        google::SetLogDestination(google::GLOG_INFO, "");
    }

    int64_t countRecords(const std::filesystem::path& dir) const override {
        return CountMarkersInFiles(dir);
    }

  private:
    std::string base_;
};

}  // namespace

std::unique_ptr<LogSubject> MakeGlogSubject() { return std::make_unique<GlogSubject>(); }

}  // namespace qan::bench
