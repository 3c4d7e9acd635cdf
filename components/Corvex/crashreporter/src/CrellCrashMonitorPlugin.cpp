#include "crashreporter/CrellCrashMonitorPlugin.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "crashreporter/testing/MonitorsReset.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"

namespace {

using namespace std::chrono_literals;

struct MonitorState {
    std::mutex mutex;
    std::map<std::string, std::string> userValues;
    std::vector<CrellMonitorReport> written;
    bool userExceptionEnabled = true;
    bool unhandledCrashEnabled = true;
    // Declared last so it is joined before the state it writes into goes away.
    qan::dispatch::SerialQueue writer{"com.velmora.crell.monitor.report"};
};

MonitorState& state() {
    static MonitorState instance;
    return instance;
}

std::string nameOrDefault(const std::optional<std::string>& name) {
    return name && !name->empty() ? *name : CrellDefaultExceptionName;
}

// Fills in the user values at writing time, as the report would carry them when sent.
void write(CrellMonitorReport report) {
    MonitorState& s = state();
    s.writer.async([report = std::move(report)]() mutable {
        MonitorState& s = state();
        std::lock_guard lock(s.mutex);
        report.userValues = s.userValues;
        s.written.push_back(std::move(report));
    });
}

}  // namespace

void CrellCrashMonitorPlugin::reportExceptionWithCategory(
    uint32_t category, const std::optional<std::string>& name,
    const std::optional<std::string>& reason, const std::optional<nlohmann::json>& callStack,
    const std::optional<nlohmann::json>& extraInfo, bool terminateApp) {
    CrellMonitorReport report;
    if (callStack) {
        if (!callStack->is_array()) {
            return;
        }
        for (const auto& line : *callStack) {
            if (!line.is_string()) {
                return;
            }
            report.callStack.push_back(line.get<std::string>());
        }
    }
    {
        std::lock_guard lock(state().mutex);
        if (!state().userExceptionEnabled) {
            return;
        }
    }
    report.kind = CrellMonitorReport::Kind::CustomException;
    report.category = category;
    report.name = nameOrDefault(name);
    report.reason = reason.value_or("");
    report.userInfo[CrellUserExceptionInfoKey] =
        extraInfo && extraInfo->is_object() ? *extraInfo : nlohmann::json::object();
    write(std::move(report));
    if (terminateApp) {
        qan::dispatch::after(3s, qan::dispatch::mainQueue(), [] { std::exit(0); });
    }
}

void CrellCrashMonitorPlugin::reportUnhandledCrash(uint32_t category,
                                                   const std::optional<std::string>& name,
                                                   const std::optional<std::string>& reason,
                                                   const std::vector<std::string>& callStack) {
    {
        std::lock_guard lock(state().mutex);
        if (!state().unhandledCrashEnabled) {
            return;
        }
    }
    CrellMonitorReport report;
    report.kind = CrellMonitorReport::Kind::UnhandledCrash;
    report.category = category;
    report.name = name.value_or("");
    report.reason = reason.value_or("");
    report.callStack = callStack;
    write(std::move(report));
}

void CrellCrashMonitorPlugin::setUserValue(const std::optional<std::string>& value,
                                           const std::optional<std::string>& key) {
    if (!key) {
        return;
    }
    std::lock_guard lock(state().mutex);
    if (value) {
        state().userValues[*key] = *value;
    } else {
        state().userValues.erase(*key);
    }
}

std::map<std::string, std::string> CrellCrashMonitorPlugin::userValues() {
    std::lock_guard lock(state().mutex);
    return state().userValues;
}

void CrellCrashMonitorPlugin::setUserExceptionEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().userExceptionEnabled = enabled;
}

void CrellCrashMonitorPlugin::setUnhandledCrashReportEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().unhandledCrashEnabled = enabled;
}

std::vector<CrellMonitorReport> CrellCrashMonitorPlugin::takeReports() {
    state().writer.sync([] {});
    std::lock_guard lock(state().mutex);
    return std::exchange(state().written, {});
}

void crashreporter::testing::resetCrashMonitor() {
    MonitorState& s = state();
    s.writer.sync([] {});
    std::lock_guard lock(s.mutex);
    s.userValues.clear();
    s.written.clear();
    s.userExceptionEnabled = true;
    s.unhandledCrashEnabled = true;
}
