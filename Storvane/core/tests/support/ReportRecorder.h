#pragma once
// Records the events a reporter hands to its sink, in order, from any thread.
//
//   storvane::testing::ReportRecorder events;
//   reporterEnvironment.report = events.sink();
//   ...
//   EXPECT_EQ(events.codes(), (std::vector<std::string>{"app_pause", "app_continue"}));

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StorvaneCore/QANStoreReportSink.h"

namespace storvane::testing {

struct ReportedEvent {
    std::string code;
    nlohmann::json params;
    bool immediately = false;
};

class ReportRecorder {
  public:
    QANStoreReportSink sink() {
        return [this](const std::string& code, const nlohmann::json& params, bool immediately) {
            std::lock_guard lock(mutex_);
            events_.push_back({code, params, immediately});
        };
    }
    std::vector<ReportedEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> codes() const {
        std::vector<std::string> all;
        for (const ReportedEvent& event : events()) all.push_back(event.code);
        return all;
    }
    // The last event with the code; a null event when there is none.
    ReportedEvent last(const std::string& code) const {
        std::vector<ReportedEvent> all = events();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->code == code) return *it;
        }
        return {};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<ReportedEvent> events_;
};

}  // namespace storvane::testing
