#include "qan/process/detached.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/process/pid_guard.h"
#include "qan/process/proc_query.h"
#include "qan/testsupport/test_root.h"

namespace qan::process {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitForText(const std::filesystem::path& path, const std::string& text) {
    for (int i = 0; i < 250; ++i) {
        if (readFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Detached, RunsInItsOwnSessionAndAppendsOutput) {
    testsupport::TestRoot root;
    auto out = root.path() / "svc.log";
    auto err = root.path() / "svc.err";
    std::ofstream(out) << "earlier\n";
    auto r = startDetached({"sh", "-c", "echo started; echo oops >&2; exec sleep 30"},
                           {.stdoutFile = out, .stderrFile = err});
    ASSERT_TRUE(r.ok) << r.error;
    PidGuard guard(r.pid);

    EXPECT_TRUE(isRunning(r.pid));
    ASSERT_TRUE(waitForText(out, "started"));
    ASSERT_TRUE(waitForText(err, "oops"));
    EXPECT_EQ(readFile(out), "earlier\nstarted\n");
    EXPECT_NE(::getsid(r.pid), ::getsid(0));
    EXPECT_NE(::getpgid(r.pid), ::getpgid(0));
    // Not our child: the intermediate process took it, and it is already reaped.
    errno = 0;
    EXPECT_EQ(::waitpid(r.pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Detached, ReportsWhyItCouldNotStart) {
    testsupport::TestRoot root;
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::filesystem::path stdoutFile;
        std::string errorPart;
    } cases[] = {
        {"missing program", {(root.path() / "nothing").string()}, {}, "exec: No such file"},
        {"output folder missing",
         {"true"},
         root.path() / "no" / "dir" / "x.log",
         "standard output file"},
        {"empty argv", {}, {}, "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startDetached(c.argv, {.stdoutFile = c.stdoutFile, .stderrFile = {}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.pid, -1);
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
}

}  // namespace
}  // namespace qan::process
