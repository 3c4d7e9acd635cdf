#include "qan/process/proc_query.h"

#include <chrono>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/process/detached.h"
#include "qan/process/pid_guard.h"
#include "qan/testsupport/test_root.h"

namespace qan::process {
namespace {

// A name no other test uses: the root's own unique suffix.
std::string uniqueName(const testsupport::TestRoot& root, const std::string& prefix) {
    return prefix + root.path().filename().string().substr(2);
}

std::filesystem::path sleeperNamed(const testsupport::TestRoot& root, const std::string& name) {
    auto link = root.path() / name;
    std::filesystem::create_symlink("/bin/sleep", link);
    return link;
}

TEST(ProcQuery, FindsProcessesByExactNameAndUser) {
    testsupport::TestRoot root;
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"short name", uniqueName(root, "qs")},
        {"name past the kernel's 15 bytes", uniqueName(root, "qan-long-name-")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto started = startDetached({sleeperNamed(root, c.name).string(), "30"});
        ASSERT_TRUE(started.ok) << started.error;
        PidGuard guard(started.pid);

        EXPECT_EQ(processesNamed(c.name, ::getuid()), std::vector<pid_t>{started.pid});
        EXPECT_TRUE(processesNamed(c.name.substr(0, c.name.size() - 1), ::getuid()).empty());
        EXPECT_TRUE(processesNamed(c.name, ::getuid() + 1).empty());
    }
}

TEST(ProcQuery, ZombieDoesNotCountAsRunning) {
    testsupport::TestRoot root;
    const std::string name = uniqueName(root, "qz");
    auto link = sleeperNamed(root, name);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(link.c_str(), name.c_str(), "0.05", nullptr);
        ::_exit(127);
    }
    PidGuard guard(child);
    // Unreaped after it exits: its /proc entry stays, in state Z.
    for (int i = 0; i < 250 && isRunning(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(child)));
    EXPECT_FALSE(isRunning(child));
    EXPECT_TRUE(processesNamed(name, ::getuid()).empty());
}

TEST(ProcQuery, SignalsEveryMatchingProcess) {
    testsupport::TestRoot root;
    const std::string name = uniqueName(root, "qk");
    auto link = sleeperNamed(root, name);
    auto first = startDetached({link.string(), "30"});
    auto second = startDetached({link.string(), "30"});
    ASSERT_TRUE(first.ok && second.ok);
    PidGuard a(first.pid), b(second.pid);

    EXPECT_EQ(signalProcessesNamed(name, ::getuid(), SIGTERM), 2);
    for (int i = 0; i < 250 && (isRunning(first.pid) || isRunning(second.pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(isRunning(first.pid));
    EXPECT_FALSE(isRunning(second.pid));
    EXPECT_EQ(signalProcessesNamed(name, ::getuid(), SIGTERM), 0);
}

TEST(ProcQuery, ReadsTheEnvironmentAProcessStartedWith) {
    testsupport::TestRoot root;  // HOME of the child
    auto child = startDetached({"/bin/sleep", "30"});
    ASSERT_TRUE(child.ok) << child.error;
    PidGuard guard(child.pid);
    EXPECT_EQ(environmentValue(child.pid, "HOME"), root.path().string() + "/home");
    EXPECT_EQ(environmentValue(child.pid, "QAN_NO_SUCH_VARIABLE"), std::nullopt);
    EXPECT_EQ(environmentValue(-1, "HOME"), std::nullopt);
    EXPECT_EQ(environmentValue(child.pid, ""), std::nullopt);
}

TEST(ProcQuery, OddPidsAreNotRunning) {
    for (pid_t pid : {0, -1, 999999999}) EXPECT_FALSE(isRunning(pid)) << pid;
    EXPECT_TRUE(isRunning(::getpid()));
}

}  // namespace
}  // namespace qan::process
