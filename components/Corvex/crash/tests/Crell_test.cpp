#include "crash/Crell.h"

#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace {

constexpr const char* kBundleId = "com.velmora.crelltest";

class FixedAttachment : public CrellDelegate {
  public:
    std::string_view attachmentForException(const CrellException&) noexcept override {
        return "12:00:01 b\n12:00:00 a\n";
    }
};

CrellConfig testConfig(CrellDelegate* delegate) {
    CrellConfig config("app-id", "app-key");
    config.customizedBundleIdentifier = kBundleId;
    config.delegate = delegate;
    config.clientTag = "device-1";
    return config;
}

// Runs `crash` in a child that started a crash reporter; answers the child's wait status.
int crashInChild(bool closeMonitor, void (*crash)()) {
    pid_t pid = ::fork();
    if (pid == 0) {
        static FixedAttachment delegate;
        Crell crell;
        if (closeMonitor) {
            crell.closeCrellMonitor();
        }
        crell.startWithConfig(testConfig(&delegate));
        crell.updateClientTag("device-2");
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Reads what the child left, the way the next run of the program does.
std::optional<CrellCrashReport> reportOfLastRun() {
    Crell crell;
    crell.closeCrellMonitor();
    crell.startWithConfig(testConfig(nullptr));
    return crell.previousCrashReport();
}

struct CrashCase {
    const char* label;
    void (*crash)();
    int signal;
    const char* name;
};

TEST(Crell, CrashSignalLeavesOneReportForTheNextStart) {
    const CrashCase cases[] = {
        {"raised SIGSEGV", [] { ::raise(SIGSEGV); }, SIGSEGV, "SIGSEGV"},
        {"abort", [] { std::abort(); }, SIGABRT, "SIGABRT"},
        {"write to a page without access",
         [] {
             void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         },
         SIGSEGV, "SIGSEGV"},
    };
    for (const auto& c : cases) {
        qan::testsupport::TestRoot root;
        const int status = crashInChild(false, c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.label;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.label;

        auto report = reportOfLastRun();
        ASSERT_TRUE(report.has_value()) << c.label;
        EXPECT_EQ(report->signalNumber, c.signal) << c.label;
        EXPECT_EQ(report->name, c.name) << c.label;
        EXPECT_EQ(report->clientTag, "device-2") << c.label;
        EXPECT_EQ(report->attachment, "12:00:01 b\n12:00:00 a\n") << c.label;
        EXPECT_GT(report->crashTime, 0) << c.label;
        EXPECT_FALSE(report->callStack.empty()) << c.label;
        EXPECT_FALSE(reportOfLastRun().has_value()) << c.label << ": handed over twice";
    }
}

TEST(Crell, ClosedMonitorInstallsNoHandlers) {
    qan::testsupport::TestRoot root;
    // SIGABRT, since a sanitizer build catches SIGSEGV itself when nothing else does.
    const int status = crashInChild(true, [] { std::abort(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(reportOfLastRun().has_value());
}

TEST(Crell, IdentifiersFollowUpdatesAfterTheStartOnly) {
    qan::testsupport::TestRoot root;
    Crell crell;
    crell.closeCrellMonitor();
    crell.updateClientTag("too-early");
    EXPECT_FALSE(crell.config().has_value());
    crell.startWithConfig(testConfig(nullptr));
    crell.updateUserIdentifier("user-1");
    crell.updateClientTag("device-3");
    EXPECT_TRUE(crell.isStarted());
    EXPECT_EQ(crell.crellClientTag(), "device-3");
    EXPECT_EQ(crell.userIdentifier(), "user-1");
    EXPECT_TRUE(std::filesystem::is_directory(crell.reportDirectory()));
}

TEST(Crell, BundleIdentifierThatIsNotAFileNameFallsBack) {
    qan::testsupport::TestRoot root;
    Crell crell;
    crell.closeCrellMonitor();
    CrellConfig config = testConfig(nullptr);
    config.customizedBundleIdentifier = "../escape";
    crell.startWithConfig(config);
    EXPECT_EQ(std::filesystem::path(crell.reportDirectory()).parent_path().filename(),
              CrellUnknownBundleIdentifier);
}

}  // namespace
