// A crashing program posts QANMacAppWillCrashNotification before its report is written, and an
// observer that never returns does not keep it from dying.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "crash/Crell.h"
#include "qan/testsupport/test_root.h"

extern char** environ;

namespace {

// Far beyond the announcement wait, so only a crash that is never let through runs it out.
constexpr std::chrono::seconds kChildPatience{30};

// Runs crash_child; answers its wait status, or nullopt (the child killed) when it did not end
// within kChildPatience.
std::optional<int> runCrashingChild(const std::string& marker, const char* observer,
                                    const char* crash) {
    const char* argv[] = {CRASH_CHILD, marker.c_str(), observer, crash, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, CRASH_CHILD, nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
        ADD_FAILURE() << "cannot start " << CRASH_CHILD;
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + kChildPatience;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report the child left, read the way its next start reads it.
std::optional<CrellCrashReport> reportOfTheChild() {
    Crell crell;
    crell.closeCrellMonitor();
    CrellConfig config("app-id", "app-key");
    config.customizedBundleIdentifier = "com.velmora.crashchild";
    crell.startWithConfig(config);
    return crell.previousCrashReport();
}

TEST(CrashNotification, IsPostedBeforeTheReportAndNeverHoldsTheCrash) {
    const struct {
        const char* label;
        const char* observer;
        const char* crash;
        int signal;
    } cases[] = {
        {"segmentation fault", "observe", "segv", SIGSEGV},
        {"abort", "observe", "abort", SIGABRT},
        {"observer that never returns", "hang", "segv", SIGSEGV},
    };
    for (const auto& c : cases) {
        qan::testsupport::TestRoot root;
        const std::filesystem::path marker = root.path() / "observed";
        const std::optional<int> status = runCrashingChild(marker, c.observer, c.crash);
        ASSERT_TRUE(status.has_value())
            << c.label << ": the crash was held past " << kChildPatience.count() << " s";
        ASSERT_TRUE(WIFSIGNALED(*status)) << c.label << ": wait status " << *status;
        EXPECT_EQ(WTERMSIG(*status), c.signal) << c.label;
        EXPECT_EQ(readFile(marker), "observed, report absent") << c.label;
        const auto report = reportOfTheChild();
        ASSERT_TRUE(report.has_value()) << c.label << ": no crash report after the announcement";
        EXPECT_EQ(report->signalNumber, c.signal) << c.label;
    }
}

}  // namespace
