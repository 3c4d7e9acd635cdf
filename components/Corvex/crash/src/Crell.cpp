#include "crash/Crell.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "CrashReportFormat.h"
#include "CrashSignalHandler.h"
#include "CrashWatcher.h"
#include "QANMacLog/QANMacLogC.h"
#include "crash/testing/CrellReset.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

#define CRELL_LOG(level, ...) \
    QANMacLogC_Logf(level, "Crell", __FILE__, __func__, __LINE__, __VA_ARGS__)

// Only a plain file name may name the report folder.
std::string reportFolderName(const CrellConfig& config) {
    std::string id = config.customizedBundleIdentifier;
    if (id.empty()) {
        id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    }
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) {
        return CrellUnknownBundleIdentifier;
    }
    return id;
}

// Reads and retires the report of an earlier run.
std::optional<CrellCrashReport> takePendingReport(const fs::path& dir) {
    const fs::path pending = dir / crell_internal::kPendingReportName;
    std::ifstream in(pending, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::error_code ec;
    fs::rename(pending, dir / crell_internal::kLastReportName, ec);
    auto report = crell_internal::parseCrashReport(text.str());
    if (!report) {
        CRELL_LOG(4, "unreadable crash report left as %s",
                  (dir / crell_internal::kLastReportName).c_str());
    }
    return report;
}

}  // namespace

Crell& Crell::sharedInstance() {
    static Crell instance;
    return instance;
}

void Crell::startWithConfig(const CrellConfig& config) {
    std::lock_guard lock(mutex_);
    if (config_) {
        return;
    }
    config_ = config;
    const fs::path dir = qan::paths::applicationSupport(reportFolderName(config)) / "Crell";
    reportDirectory_ = dir.string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    previous_ = takePendingReport(dir);
    crell_internal::setHandlerClientTag(config.clientTag);
    if (monitorDisabled_) {
        return;
    }
    if (ec || !crell_internal::installCrashHandlers(
                  (dir / crell_internal::kPendingReportName).string(), config.delegate)) {
        CRELL_LOG(4, "crash capture is off: no usable report folder %s", reportDirectory_.c_str());
    } else if (!crell_internal::crashWatcherRunning()) {
        CRELL_LOG(4, "crashes are reported without being announced: no watcher thread");
    }
}

void Crell::closeCrellMonitor() {
    std::lock_guard lock(mutex_);
    monitorDisabled_ = true;
    crell_internal::uninstallCrashHandlers();
}

bool Crell::isCrellMonitorDisabled() const {
    std::lock_guard lock(mutex_);
    return monitorDisabled_;
}

bool Crell::isStarted() const {
    std::lock_guard lock(mutex_);
    return config_.has_value();
}

void Crell::updateUserIdentifier(const std::string& userIdentifier) {
    std::lock_guard lock(mutex_);
    if (config_) {
        config_->userIdentifier = userIdentifier;
    }
}

void Crell::updateClientTag(const std::string& clientTag) {
    std::lock_guard lock(mutex_);
    if (config_) {
        config_->clientTag = clientTag;
        crell_internal::setHandlerClientTag(clientTag);
    }
}

std::string Crell::crellClientTag() const {
    std::lock_guard lock(mutex_);
    return config_ ? config_->clientTag : std::string();
}

std::string Crell::userIdentifier() const {
    std::lock_guard lock(mutex_);
    return config_ ? config_->userIdentifier : std::string();
}

std::optional<CrellConfig> Crell::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

std::optional<CrellCrashReport> Crell::previousCrashReport() const {
    std::lock_guard lock(mutex_);
    return previous_;
}

std::string Crell::reportDirectory() const {
    std::lock_guard lock(mutex_);
    return reportDirectory_;
}

void crell::testing::resetCrell() {
    Crell& crell = Crell::sharedInstance();
    std::lock_guard lock(crell.mutex_);
    crell_internal::uninstallCrashHandlers();
    crell_internal::setHandlerClientTag("");
    crell.config_.reset();
    crell.monitorDisabled_ = false;
    crell.reportDirectory_.clear();
    crell.previous_.reset();
}
