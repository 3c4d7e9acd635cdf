#include "log_upload_fixture.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "GHOS_Diagnose/GHLogSDK.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace qanlogupload::testing {

void LogUploadTest::SetUp() {
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = "com.velmora.qanmac";
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
    QANMacLog::setupIsRelease(true, "main", "");
    auto sink = lines_;
    QANMacLog::registerBypassHandler([this, sink](QANMacLogLevel level, const std::string& tag,
                                                  const std::string&, const std::string&, int32_t,
                                                  const std::string& message) {
        if (tag != QANMacLogUpload::kLogTag) return;
        std::lock_guard lock(mutex_);
        sink->push_back({level, message});
    });
    upload_ = std::make_shared<QANMacLogUpload>();
}

void LogUploadTest::TearDown() {
    GHLogSDK::sharedInstance().setUploadTransport({});
    upload_.reset();
    qanmaclog::testing::resetLoggers();
    qan::dispatch::mainLoop().runUntilIdle();
}

void LogUploadTest::writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

fs::path LogUploadTest::logsDir(const std::string& name) { return qan::paths::logs(name); }

fs::path LogUploadTest::supportDir(const std::string& name) {
    return qan::paths::applicationSupport(name);
}

void LogUploadTest::setUpUpload() { upload_->setupWithDeviceId("dev-1", "app-id", "app-key"); }

void LogUploadTest::captureUploads() {
    GHLogSDK::sharedInstance().setUploadTransport(
        [this](const GHLogUploadRequest& request, GHLogUploadCompletion done) {
            uploads_.push_back(request.files);
            done(true, "ok");
        });
}

std::vector<LogLine> LogUploadTest::lines() const {
    std::lock_guard lock(mutex_);
    return *lines_;
}

bool LogUploadTest::logged(const std::string& text) const {
    for (const auto& line : lines()) {
        if (line.message.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogUploadTest::runMainUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done()) << "the main thread never saw the expected result";
}

}  // namespace qanlogupload::testing
