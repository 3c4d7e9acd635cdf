#pragma once
// The launch monitor: spans and tags of the cold-launch measurement and of the measurement of
// each return of the application.
//
//   CrellLaunchMonitorPlugin::startSpan("loadStore", std::nullopt);
//   CrellLaunchMonitorPlugin::endSpan("loadStore");
//   CrellLaunchMonitorPlugin::endSpanFromLaunch("firstWindow");
//   CrellLaunchMonitorPlugin::endColdLaunch();
//
// Once the cold launch has ended, its record takes no more spans or tags; the resume record
// keeps taking them. Every operation may be called from any thread.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct CrellLaunchSpan {
    std::string name;
    std::optional<std::string> parentName;
    std::chrono::steady_clock::time_point start;
    std::optional<std::chrono::steady_clock::time_point> end;
};

struct CrellLaunchRecord {
    std::vector<CrellLaunchSpan> spans;
    std::set<std::string> tags;
    bool ended = false;

    const CrellLaunchSpan* span(const std::string& name) const;
};

class CrellLaunchMonitorPlugin {
  public:
    static void startSpan(const std::string& spanName,
                          const std::optional<std::string>& parentSpanName);
    // Ends the latest open span of that name; an unknown name is ignored.
    static void endSpan(const std::string& spanName);
    // A span of the cold launch that starts at the process launch.
    static void endSpanFromLaunch(const std::string& spanName);
    static void endColdLaunch();
    static void addTag(const std::string& tagName);
    static void removeTag(const std::string& tagName);

    static CrellLaunchRecord coldLaunch();
    static CrellLaunchRecord resume();
};
