#include "StorvaneCore/AppUtils.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "qan/dispatch/main_loop.h"
#include "qan/process/pid_guard.h"

namespace {

namespace fs = std::filesystem;
using storvane::testing::StoreTestEnvironment;

// A child running `exe` ("sleep 1000"), with SIGTERM ignored when asked; returns once the
// program runs, so its signal dispositions are in place.
pid_t startSleeper(const fs::path& exe, bool ignoreTerm) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGTERM, ignoreTerm ? SIG_IGN : SIG_DFL);
        ::execl(exe.c_str(), "sleep", "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const fs::path procExe = "/proc/" + std::to_string(pid) + "/exe";
    EXPECT_TRUE(StoreTestEnvironment::waitFor([&] {
        std::error_code ec;
        return fs::read_symlink(procExe, ec) == exe;
    })) << "the child never ran "
        << exe;
    return pid;
}

// Reaps the child; true when it had ended.
bool reap(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

fs::path sleepProgram() {
    for (const char* candidate : {"/usr/bin/sleep", "/bin/sleep"}) {
        if (fs::exists(candidate)) return fs::canonical(candidate);
    }
    ADD_FAILURE() << "this test needs the program sleep (coreutils)";
    return {};
}

class AppUtilsTest : public ::testing::Test {
  protected:
    ~AppUtilsTest() override {
        AppUtils::resetFlags();
        AppUtils::setTerminateHandler(nullptr);
        QANSocketDataSender::setTransport(nullptr);
    }
    StoreTestEnvironment env;
};

TEST_F(AppUtilsTest, TerminationTakesTheStepsTheChildNeeds) {
    const struct {
        const char* name;
        bool ignoresTerm;
        double termTimeout;
        std::vector<const char*> logged;
        std::vector<const char*> notLogged;
    } cases[] = {
        {"ends on SIGTERM", false, 2.0, {"已被 SIGTERM 终止"}, {"SIGKILL"}},
        {"ignores SIGTERM", true, 0.3, {"未响应 SIGTERM，升级为 SIGKILL", "已被 SIGKILL 终止"}, {}},
        {"short polite time: one look, no sleep",
         true,
         0.05,
         {"未响应 SIGTERM，升级为 SIGKILL", "已被 SIGKILL 终止"},
         {}},
        {"no polite time", true, 0, {"已被 SIGKILL 终止"}, {"SIGTERM"}},
    };
    const fs::path sleeper = sleepProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.logs.reset();
        const pid_t pid = startSleeper(sleeper, c.ignoresTerm);
        qan::process::PidGuard guard(pid);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(AppUtils::forceTerminateProcessWithPid(pid, c.termTimeout, 2.0));
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(reap(pid)) << "the process must have ended";
        for (const char* line : c.logged)
            EXPECT_TRUE(env.logs.contains(2, line) || env.logs.contains(3, line))
                << line << "\n"
                << env.logs.text();
        for (const char* line : c.notLogged)
            EXPECT_EQ(env.logs.text().find(line), std::string::npos);
        if (c.termTimeout > 0 && c.termTimeout < 0.1) {
            EXPECT_LT(took, std::chrono::seconds(2)) << "0 polite waits, then SIGKILL";
        }
    }
}

TEST_F(AppUtilsTest, AProcessThatIsGoneCountsAsTerminated) {
    const pid_t pid = startSleeper(sleepProgram(), false);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(AppUtils::forceTerminateProcessWithPid(pid, 1.0, 1.0));
    EXPECT_TRUE(env.logs.contains(2, "已不存在"));
}

TEST_F(AppUtilsTest, AnotherUsersProcessIsNotGone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    const pid_t target = startSleeper(sleepProgram(), false);
    qan::process::PidGuard guard(target);
    // A program running as "nobody" may not signal the root-owned target.
    const pid_t checker = ::fork();
    if (checker == 0) {
        const std::string pid = std::to_string(target);
        ::execl(STORVANE_TERMINATE_AS_NOBODY, "terminate_as_nobody", pid.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "EPERM means the process still exists";
    EXPECT_EQ(::kill(target, 0), 0) << "the target still runs";
}

TEST_F(AppUtilsTest, TerminationByBundleIdentifier) {
    EXPECT_TRUE(AppUtils::forceTerminateProcessWithBundleID("com.example.none", 0.1, 0.1));
    EXPECT_TRUE(env.logs.contains(2, "未找到 bundleID=com.example.none 的运行进程"));

    const fs::path bundle = env.writeBundle(
        "Sleeper.app", {{"CFBundleIdentifier", std::string("com.example.sleeper")}});
    const fs::path exe = bundle / "Contents" / "MacOS" / "sleep";
    fs::copy_file(sleepProgram(), exe);
    const pid_t first = startSleeper(exe, true);
    const pid_t second = startSleeper(exe, false);
    qan::process::PidGuard guardFirst(first);
    qan::process::PidGuard guardSecond(second);
    EXPECT_TRUE(AppUtils::forceTerminateProcessWithBundleID("com.example.sleeper", 0.2, 2.0));
    EXPECT_TRUE(env.logs.contains(2, "强制终止进程 Sleeper(PID=" + std::to_string(first)));
    EXPECT_TRUE(reap(first));
    EXPECT_TRUE(reap(second));
}

TEST_F(AppUtilsTest, OwnerOfAProcess) {
    EXPECT_EQ(AppUtils::ownerUIDOfProcess(::getpid()), ::geteuid());
    EXPECT_EQ(AppUtils::ownerUIDOfProcess(0), static_cast<uid_t>(-1));
    EXPECT_EQ(AppUtils::ownerUIDOfProcess(-5), static_cast<uid_t>(-1));
    EXPECT_TRUE(env.logs.contains(3, "ownerUIDOfProcess: 无效的 PID=0"));
    const pid_t pid = startSleeper(sleepProgram(), false);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(AppUtils::ownerUIDOfProcess(pid), static_cast<uid_t>(-1));
}

TEST_F(AppUtilsTest, RestartAsksTheServiceAndTerminatesOnTheMainQueue) {
    std::string sent;
    QANSocketDataSender::setTransport([&](const std::string& action, const nlohmann::json&,
                                          const std::optional<std::string>& to) {
        sent = action + "->" + to.value_or("");
        return true;
    });
    int terminations = 0;
    AppUtils::setTerminateHandler([&] { ++terminations; });
    EXPECT_FALSE(AppUtils::isRestart());
    AppUtils::restartApp();
    EXPECT_EQ(sent, "restartAppStore->service");
    EXPECT_TRUE(AppUtils::isRestart());
    EXPECT_EQ(terminations, 0) << "termination waits for the main queue";
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(terminations, 1);

    AppUtils::setSkipPopupBlocking(true);
    AppUtils::setTerminateNow(true);
    EXPECT_TRUE(AppUtils::skipPopupBlocking());
    EXPECT_TRUE(AppUtils::terminateNow());
}

}  // namespace
