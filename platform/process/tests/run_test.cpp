#include "qan/process/run.h"

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace qan::process {
namespace {

struct RunCase {
    const char* name;
    std::vector<std::string> argv;
    bool launched;
    int exitStatus;
    std::string out;
    std::string err;
    std::string errorPart;
};

TEST(Run, ReportsLaunchExitAndOutput) {
    const RunCase cases[] = {
        {"exit code", {"sh", "-c", "exit 3"}, true, 3, "", "", ""},
        {"both streams", {"sh", "-c", "printf out; printf err >&2"}, true, 0, "out", "err", ""},
        {"arguments verbatim", {"printf", "%s", "a b; $(x) `y`"}, true, 0, "a b; $(x) `y`", "", ""},
        {"ended by signal", {"sh", "-c", "kill -TERM $$"}, true, 128 + 15, "", "", ""},
        {"missing path", {"/nonexistent/qan-prog"}, false, -1, "", "", "No such file"},
        {"not on PATH", {"qan-no-such-program"}, false, -1, "", "", "not found on PATH"},
        {"empty argv", {}, false, -1, "", "", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(c.argv, {.out = Output::Capture, .err = Output::Capture});
        EXPECT_EQ(r.launched, c.launched);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
}

TEST(Run, NonExecutableFileIsALaunchFailure) {
    testsupport::TestRoot root;
    auto file = root.path() / "plain";
    std::ofstream(file) << "#!/bin/sh\nexit 0\n";
    ::chmod(file.c_str(), 0644);
    auto r = run({file.string()});
    EXPECT_FALSE(r.launched);
    EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << r.error;
}

TEST(Run, DrainsLargeOutputOnBothStreamsWithoutBlocking) {
    // Far more than a pipe buffer on each stream, written alternately.
    auto r = run({"sh", "-c",
                  "i=0; while [ $i -lt 2000 ]; do "
                  "printf '%0512d' 0; printf '%0512d' 1 >&2; i=$((i+1)); done"},
                 {.out = Output::Capture, .err = Output::Capture});
    ASSERT_TRUE(r.launched) << r.error;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out.size(), 2000u * 512u);
    EXPECT_EQ(r.err.size(), 2000u * 512u);
}

TEST(Run, DiscardedOutputIsNotCollected) {
    auto r = run({"sh", "-c", "echo out; echo err >&2"});
    ASSERT_TRUE(r.launched);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty());
}

TEST(Run, TimeOutKillsAProgramThatKeepsRunning) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        Output out;
    };
    const Case cases[] = {
        {"output discarded", {"sleep", "30"}, Output::Discard},
        {"output captured", {"sh", "-c", "printf started; exec sleep 30"}, Output::Capture},
        // The program has ended but what it started keeps the pipe open.
        {"pipe held by a child", {"sh", "-c", "sleep 30 & printf started"}, Output::Capture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        auto r = run(c.argv, {.out = c.out, .err = Output::Discard}, 300ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        ASSERT_TRUE(r.launched) << r.error;
        EXPECT_TRUE(r.timedOut);
        if (c.out == Output::Capture) {
            EXPECT_EQ(r.out, "started");
        }
    }
}

TEST(Run, AProgramEndingInTimeIsNotTimedOut) {
    auto r = run({"sh", "-c", "printf done; exit 4"},
                 {.out = Output::Capture, .err = Output::Discard}, std::chrono::seconds(30));
    ASSERT_TRUE(r.launched) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.out, "done");
}

}  // namespace
}  // namespace qan::process
