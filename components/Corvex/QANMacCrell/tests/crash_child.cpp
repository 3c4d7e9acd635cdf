// The crashing program of the crash notification tests: sets up crash reporting, observes
// QANMacAppWillCrashNotification and then crashes.
//
//   crash_child <marker file> observe|hang segv|abort
//
// The observer writes "observed, report absent" (or "present") into the marker file; with
// "hang" it then never returns.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <unistd.h>

#include "QANMacCrell/QANMacCrell.h"
#include "QANMacLog/QANMacLog.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/notify/notification_center.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string marker = argv[1];
    const bool hang = std::string(argv[2]) == "hang";
    const bool abort = std::string(argv[3]) == "abort";

    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = "com.velmora.crashchild";
    if (!qan::lifecycle::ProcessIdentity::set(identity)) {
        return 3;
    }
    QANMacLog::setupIsRelease(true, "crashchild", "");
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        QANMacAppWillCrashNotification, [&](const qan::notify::Notification&) {
            const auto report =
                std::filesystem::path(Crell::sharedInstance().reportDirectory()) / "pending.crash";
            std::ofstream(marker) << "observed, report "
                                  << (std::filesystem::exists(report) ? "present" : "absent");
            while (hang) {
                ::pause();
            }
        });
    QANMacCrell::sharedInstance().setupWithAppId("app-id", "app-key", "device", "user", "channel",
                                                 true);
    if (abort) {
        std::abort();
    }
    ::raise(SIGSEGV);
    return 4;
}
