#include "Servalo/ProcessUtils.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace servalo {
namespace {

namespace fs = std::filesystem;

// ProcessUtils over a scripted world: which stores run, whether a bundle exists, and the
// argument vectors it starts.
struct World {
    std::vector<pid_t> running;
    std::optional<fs::path> bundle = fs::path("/apps/Storvane.app");
    std::vector<std::vector<std::string>> starts;
    pid_t nextPid = 4242;
    std::string startError;
    std::vector<pid_t> reportedStarted;
    ProcessUtils* reenter = nullptr;  // asks for another start while one is under way

    ProcessUtils::Environment environment() {
        ProcessUtils::Environment env;
        env.start = [this](const std::vector<std::string>& argv, std::string* error) -> pid_t {
            starts.push_back(argv);
            if (reenter != nullptr) {
                bool calledBack = false;
                reenter->launchQANMacProcessWhenNotFoundWithCallBack(
                    true, [&](pid_t pid, const QANError& e) { calledBack = pid == -1 && !e; });
                EXPECT_TRUE(calledBack);
            }
            if (!startError.empty()) {
                *error = startError;
                return -1;
            }
            return nextPid;
        };
        env.runningStores = [this] { return running; };
        env.existingBundle = [this] { return bundle; };
        env.started = [this](pid_t pid) { reportedStarted.push_back(pid); };
        return env;
    }
};

struct LaunchCase {
    const char* name;
    bool background;
    bool storeRuns;
    bool bundleExists;
    std::string startError;
    std::vector<std::vector<std::string>> expectedStarts;
    pid_t expectedPid;
    bool expectError;

    friend void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }
};

class Launches : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launches, StartOnlyWhenNeededWithTheRightArguments) {
    const LaunchCase& c = GetParam();
    World world;
    if (c.storeRuns) world.running = {77};
    if (!c.bundleExists) world.bundle.reset();
    world.startError = c.startError;
    ProcessUtils utils(world.environment());
    pid_t got = 0;
    QANError error;
    utils.launchQANMacProcessWhenNotFoundWithCallBack(c.background,
                                                      [&](pid_t pid, const QANError& e) {
                                                          got = pid;
                                                          error = e;
                                                      });
    EXPECT_EQ(world.starts, c.expectedStarts);
    EXPECT_EQ(got, c.expectedPid);
    EXPECT_EQ(static_cast<bool>(error), c.expectError);
}

const std::string kExe = "/apps/Storvane.app/Contents/MacOS/Storvane";

INSTANTIATE_TEST_SUITE_P(
    Store, Launches,
    ::testing::Values(
        LaunchCase{"Hidden", true, false, true, "", {{kExe, "--runBackground"}}, 4242, false},
        LaunchCase{"Normal", false, false, true, "", {{kExe}}, 4242, false},
        LaunchCase{"AlreadyRunning", true, true, true, "", {}, -1, false},
        LaunchCase{"NoBundle", true, false, false, "", {}, -1, false},
        LaunchCase{
            "StartFails", true, false, true, "exec failed", {{kExe, "--runBackground"}}, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessUtils, OneStartAtATime) {
    World world;
    ProcessUtils utils(world.environment());
    world.reenter = &utils;
    utils.launchQANMacProcessWhenNotFound(true);
    EXPECT_EQ(world.starts.size(), 1u);
    EXPECT_EQ(world.reportedStarted, std::vector<pid_t>{4242});
}

TEST(ProcessUtils, EmptyBundleIdentifierIsNotRunning) {
    World world;
    world.running = {77};
    ProcessUtils utils(world.environment());
    EXPECT_FALSE(utils.isProcessRunning(""));
    EXPECT_TRUE(utils.isProcessRunning("com.velmora.qanmac"));
}

}  // namespace
}  // namespace servalo
