#include "crashreporter/CrellLaunchMonitorPlugin.h"

#include <mutex>

#include "crashreporter/testing/MonitorsReset.h"

namespace {

using Clock = std::chrono::steady_clock;

// Taken during static initialisation, the closest this library gets to the process launch.
const Clock::time_point kLaunchTime = Clock::now();

struct LaunchState {
    std::mutex mutex;
    CrellLaunchRecord coldLaunch;
    CrellLaunchRecord resume;

    // The records that still take spans and tags.
    std::vector<CrellLaunchRecord*> open() {
        std::vector<CrellLaunchRecord*> records;
        if (!coldLaunch.ended) {
            records.push_back(&coldLaunch);
        }
        records.push_back(&resume);
        return records;
    }
};

LaunchState& state() {
    static LaunchState instance;
    return instance;
}

CrellLaunchSpan* latestOpen(CrellLaunchRecord& record, const std::string& name) {
    for (auto it = record.spans.rbegin(); it != record.spans.rend(); ++it) {
        if (it->name == name && !it->end) {
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace

const CrellLaunchSpan* CrellLaunchRecord::span(const std::string& name) const {
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

void CrellLaunchMonitorPlugin::startSpan(const std::string& spanName,
                                         const std::optional<std::string>& parentSpanName) {
    std::lock_guard lock(state().mutex);
    const auto now = Clock::now();
    for (CrellLaunchRecord* record : state().open()) {
        record->spans.push_back({spanName, parentSpanName, now, std::nullopt});
    }
}

void CrellLaunchMonitorPlugin::endSpan(const std::string& spanName) {
    std::lock_guard lock(state().mutex);
    const auto now = Clock::now();
    for (CrellLaunchRecord* record : state().open()) {
        if (CrellLaunchSpan* span = latestOpen(*record, spanName)) {
            span->end = now;
        }
    }
}

void CrellLaunchMonitorPlugin::endSpanFromLaunch(const std::string& spanName) {
    std::lock_guard lock(state().mutex);
    CrellLaunchRecord& cold = state().coldLaunch;
    if (!cold.ended) {
        cold.spans.push_back({spanName, std::nullopt, kLaunchTime, Clock::now()});
    }
}

void CrellLaunchMonitorPlugin::endColdLaunch() {
    std::lock_guard lock(state().mutex);
    state().coldLaunch.ended = true;
}

void CrellLaunchMonitorPlugin::addTag(const std::string& tagName) {
    std::lock_guard lock(state().mutex);
    for (CrellLaunchRecord* record : state().open()) {
        record->tags.insert(tagName);
    }
}

void CrellLaunchMonitorPlugin::removeTag(const std::string& tagName) {
    std::lock_guard lock(state().mutex);
    for (CrellLaunchRecord* record : state().open()) {
        record->tags.erase(tagName);
    }
}

CrellLaunchRecord CrellLaunchMonitorPlugin::coldLaunch() {
    std::lock_guard lock(state().mutex);
    return state().coldLaunch;
}

CrellLaunchRecord CrellLaunchMonitorPlugin::resume() {
    std::lock_guard lock(state().mutex);
    return state().resume;
}

void crashreporter::testing::resetLaunchMonitor() {
    std::lock_guard lock(state().mutex);
    state().coldLaunch = {};
    state().resume = {};
}
