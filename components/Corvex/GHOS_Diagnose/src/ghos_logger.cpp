#include <chrono>
#include <ctime>
#include <pthread.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <variant>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHOSLogger.h"
#include "GHOS_Diagnose/GHOSMessageFormat.h"
#include "GHOS_Diagnose/GHOSUtf8Text.h"
#include "background_queue.h"
#include "color_level_store.h"
#include "qan/dispatch/after.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"
#include "relog_instance_shares.h"
#include "tarn/comm/relogger.h"
#include "tarn/log/relog.h"

namespace {

constexpr char kDiagnoseTag[] = "GHDiagnose";
constexpr auto kCleanupDelay = std::chrono::seconds(60);

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::string currentThreadName() {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
    return name;
}

}  // namespace

GHOSLogger::GHOSLogger(std::shared_ptr<GHOSLoggerConfig> config) : config_(std::move(config)) {
    initrelog();
    terminateObserver_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
        qan::lifecycle::NSApplicationWillTerminateNotification,
        [this](const qan::notify::Notification&) { onAppWillTerminate(); });
}

GHOSLogger::~GHOSLogger() {
    terminateObserver_.reset();
    releaseInstance();
}

void GHOSLogger::initrelog() {
    if (!config_) return;
    ghos::printConsoleLine("GHOSLog log path: " + config_->logPath);
    if (config_->isLogFilePrefixChanged) updateMmapFilename();
    const char excluded = 1;
    ::setxattr(config_->logPath.c_str(), "user.com.apple.MobileBackup", &excluded, 1, 0);

    TalonLogLevel level = config_->defaultLogLevel;
    if (auto color = ghos::loadColorLevel(); color && color->endTime > nowSeconds()) {
        level = color->level;
    }
    ReLogConfig relog;
    relog.mode = kAppenderAsync;
    relog.log_dir = config_->logPath;
    relog.name_prefix = config_->logFilePrefix;
    relog.server_key = config_->publicKey.value_or("");
    relog.compression = kZlib;
    relog.compression_level = 6;
    relogInstancePtr_ = ghos::acquireRelogInstance(relog, static_cast<TLogLevel>(level));
    if (relogInstancePtr_ != 0) {
        tarn::relog::SetConsoleLogOpen(relogInstancePtr_, config_->enableConsoleLog);
    }
}

void GHOSLogger::releaseInstance() {
    if (relogInstancePtr_.exchange(0) != 0) ghos::releaseRelogInstance(config_->logFilePrefix);
}

void GHOSLogger::onAppWillTerminate() { releaseInstance(); }

uintptr_t GHOSLogger::enabledInstance(TalonLogLevel level) const {
    const uintptr_t handle = relogInstancePtr_.load();
    if (handle == 0 || !tarn::relog::IsEnabledFor(handle, static_cast<TLogLevel>(level))) return 0;
    return handle;
}

void GHOSLogger::log(TalonLogLevel level, const char* tag, const char* file, const char* func,
                     int32_t line, const std::optional<std::string>& msg) {
    if (!msg || enabledInstance(level) == 0) return;
    writeToRelog(level, tag, file, func, line, *msg);
}

void GHOSLogger::vlog(TalonLogLevel level, const char* tag, const char* file, const char* func,
                      int32_t line, const char* format, va_list args) {
    if (format == nullptr || enabledInstance(level) == 0) return;
    auto text = ghos::formatMessage(format, args);
    if (auto* message = std::get_if<std::string>(&text)) {
        writeToRelog(level, tag, file, func, line, *message);
    }
}

void GHOSLogger::writeToRelog(TalonLogLevel level, const char* tag, const char* file,
                              const char* func, int32_t line, const std::string& msg) {
    // Termination may have released the instance since the level test.
    const uintptr_t handle = relogInstancePtr_.load();
    if (handle == 0) return;
    // Nearly every message is valid UTF-8 and is written as it is, without a copy.
    std::string shortened;
    const std::string* text = &msg;
    bool hasUtf8 = ghos::isValidUtf8(msg);
    if (!hasUtf8) {
        shortened = ghos::truncateEmojiUnicodeForRawString(msg);
        text = &shortened;
        hasUtf8 = ghos::isValidUtf8(shortened);
    }
    const std::string sequence = std::to_string(logIndex_.fetch_add(1));
    const std::string threadName = currentThreadName();

    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = static_cast<TLogLevel>(level);
    info.tag = tag;
    info.file = file;
    info.function = func;
    info.sequence = sequence.c_str();
    info.extra = nullptr;
    info.thread_name = threadName.c_str();
    info.line = line;
    gettimeofday(&info.time, nullptr);
    info.pid = relogger_pid();
    info.tid = relogger_tid();
    info.maintid = relogger_maintid();
    tarn::relog::ReloggerWrite(handle, &info, hasUtf8 ? text->c_str() : nullptr);
}

void GHOSLogger::setLogLevel(TalonLogLevel level) {
    if (const uintptr_t handle = relogInstancePtr_.load()) {
        tarn::relog::SetLevel(handle, static_cast<TLogLevel>(level));
    }
}

void GHOSLogger::setLogLevel(TalonLogLevel level, int64_t endTimestamp) {
    setLogLevel(level);
    ghos::saveColorLevel({level, endTimestamp});
}

void GHOSLogger::resetColorLevel() {
    setLogLevel(4);
    ghos::removeColorLevel();
}

bool GHOSLogger::isColorState() {
    auto color = ghos::loadColorLevel();
    return color && color->endTime > nowSeconds();
}

void GHOSLogger::flushLog(bool isSync) {
    log(2, kDiagnoseTag, __FILE__, __func__, __LINE__, "log flush %d", isSync ? 1 : 0);
    if (const uintptr_t handle = relogInstancePtr_.load()) tarn::relog::Flush(handle, isSync);
}

void GHOSLogger::setMaxLogAliveTime(int64_t seconds) {
    if (const uintptr_t handle = relogInstancePtr_.load()) {
        tarn::relog::SetMaxAliveTime(handle, seconds);
    }
    std::weak_ptr<GHOSLogger> weak = weak_from_this();
    qan::dispatch::after(kCleanupDelay, ghos::backgroundQueue(), [weak, seconds] {
        if (auto self = weak.lock()) self->autoCleanOldMmapFiles(seconds);
    });
}

void GHOSLogger::setMaxTotalLogFileSize(uint64_t bytes) {
    std::weak_ptr<GHOSLogger> weak = weak_from_this();
    const auto budget = static_cast<int64_t>(bytes > INT64_MAX ? INT64_MAX : bytes);
    qan::dispatch::after(kCleanupDelay, ghos::backgroundQueue(), [weak, budget] {
        if (auto self = weak.lock()) self->autoCleanLogFiles(budget);
    });
}

void GHOSLogger::setConsoleLogEnabled(bool enabled) {
    if (const uintptr_t handle = relogInstancePtr_.load()) {
        tarn::relog::SetConsoleLogOpen(handle, enabled);
    }
}

std::optional<std::string> GHOSLogger::getLogFolderPath() {
    if (!config_) return std::nullopt;
    return config_->logPath;
}

std::optional<std::string> GHOSLogger::getLogEncryptPublicKey() {
    if (!config_) return std::nullopt;
    return config_->publicKey;
}

std::shared_ptr<GHLoggingIMPProtocol> GHOSLogger::createSubLoggerInstanceWithLogPrefix(
    const std::string& prefix, const std::string& logPath, TalonLogLevel defaultLevel) {
    return std::make_shared<GHOSLogger>(GHOSLoggerConfig::configWithLogPath(
        logPath, prefix, defaultLevel, config_ ? config_->publicKey : std::nullopt));
}

std::optional<std::vector<std::string>> GHOSLogger::getPeroidLogWithDay(const std::string&, int,
                                                                        int) {
    return std::nullopt;
}
