#pragma once
// Installs an appender that keeps every record written through the process-wide front end.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/comm/relogger.h"

namespace tarn::comm::testing {

struct CapturedRecord {
    bool has_info = false;
    TLogLevel level = kLevelNone;
    std::optional<std::string> tag, file, function;
    int line = 0;
    int64_t pid = 0, tid = 0, maintid = 0;
    long time_sec = 0;
    std::string text;
};

inline std::optional<std::string> Copy(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

inline std::mutex& CaptureMutex() {
    static std::mutex mutex;
    return mutex;
}

inline std::vector<CapturedRecord>& Captured() {
    static std::vector<CapturedRecord> records;
    return records;
}

inline void CaptureAppender(const ReLoggerInfo_t* info, const char* log) {
    CapturedRecord record;
    record.text = log != nullptr ? log : "<null>";
    if (info != nullptr) {
        record.has_info = true;
        record.level = info->level;
        record.tag = Copy(info->tag);
        record.file = Copy(info->file);
        record.function = Copy(info->function);
        record.line = info->line;
        record.pid = info->pid;
        record.tid = info->tid;
        record.maintid = info->maintid;
        record.time_sec = info->time.tv_sec;
    }
    std::lock_guard<std::mutex> lock(CaptureMutex());
    Captured().push_back(record);
}

inline std::vector<CapturedRecord> TakeCaptured() {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    std::vector<CapturedRecord> records;
    records.swap(Captured());
    return records;
}

// The texts of the records taken, e.g. the assertion channel's reports.
inline std::vector<std::string> TakeReports() {
    std::vector<std::string> texts;
    for (const auto& record : TakeCaptured()) texts.push_back(record.text);
    return texts;
}

// Every test starts with the capturing appender, all levels enabled and no filter, and leaves
// the front end as it found it.
class CaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TakeCaptured();
        previous_ = relogger_SetAppender(&CaptureAppender);
        relogger_SetLevel(kLevelVerbose);
        relogger_SetFilter(nullptr);
    }
    void TearDown() override {
        relogger_SetAppender(previous_);
        relogger_SetLevel(kLevelNone);
        relogger_SetFilter(nullptr);
        TakeCaptured();
    }

  private:
    relogger_appender_t previous_ = nullptr;
};

}  // namespace tarn::comm::testing
