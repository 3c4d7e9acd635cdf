#pragma once
// The crash reporter: one instance per process that writes a report when the program dies of a
// crash signal, and hands the report of the previous run over at the next start.
//
//   auto& crell = Crell::sharedInstance();
//   if (!monitorWanted) crell.closeCrellMonitor();       // before the start
//   crell.startWithConfig(config);                       // returns once started
//   if (auto report = crell.previousCrashReport()) uploadLogsAround(report->crashTime);
//   crell.updateClientTag(deviceId);
//
// Reports lie in Application Support/<bundle id>/Crell: the handler writes "pending.crash";
// the next start reads it and renames it "last.crash", so each crash is handed over once.
// No upload endpoint exists yet, so reports stay on disk.

#include <mutex>
#include <optional>
#include <string>

#include "crash/CrellConfig.h"
#include "crash/CrellCrashReport.h"
#include "crash/CrellDelegate.h"

namespace crell::testing {
void resetCrell();
}

inline constexpr const char* CrellUnknownBundleIdentifier = "com.velmora.QANUnknow";

class Crell {
  public:
    static Crell& sharedInstance();

    Crell() = default;
    Crell(const Crell&) = delete;
    Crell& operator=(const Crell&) = delete;

    // Only the first start takes effect; later ones are ignored.
    void startWithConfig(const CrellConfig& config);
    // Before the start, keeps the start from installing crash handlers; afterwards, removes
    // them.
    void closeCrellMonitor();
    bool isCrellMonitorDisabled() const;
    bool isStarted() const;

    void updateUserIdentifier(const std::string& userIdentifier);
    void updateClientTag(const std::string& clientTag);
    std::string crellClientTag() const;
    std::string userIdentifier() const;
    // The configuration of the start with the later identifier updates; none before the start.
    std::optional<CrellConfig> config() const;

    std::optional<CrellCrashReport> previousCrashReport() const;
    std::string reportDirectory() const;

  private:
    friend void crell::testing::resetCrell();

    mutable std::mutex mutex_;
    std::optional<CrellConfig> config_;
    bool monitorDisabled_ = false;
    std::string reportDirectory_;
    std::optional<CrellCrashReport> previous_;
};
