#include <csignal>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Servalo/Helpers/HelpersWiring.h"
#include "Servalo/StoreBundle.h"
#include "memory_store.h"
#include "qan/process/proc_query.h"
#include "qan/testsupport/test_root.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace servalo::helpers;

namespace {

bool agentRuns() { return !qan::process::processesNamed("Vitrane", ::getuid()).empty(); }

// The agent stand-in installed in the store bundle is started when wanted and ended in
// promotion mode.
TEST(HealthAgentIntegration, StartsAndEndsTheInstalledAgent) {
    qan::testsupport::TestRoot root;
    const fs::path agentDir =
        servalo::store_bundle::bundlePaths().front() / "Contents/MacOS/Vitrane.app/Contents/MacOS";
    fs::create_directories(agentDir);
    fs::copy_file(AGENT_STANDIN_EXE, agentDir / "Vitrane");
    fs::permissions(agentDir / "Vitrane", fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);

    fakes::MemoryStore store;
    store.strings[kPackageSettingsKey] = R"({"global":{"showComputerHealthStatusKey":1}})";
    auto env = healthAgentEnvironment(store);
    // Screenshot programs of other tests on this machine are not ours to end.
    env.runningScreenshotPrograms = [] { return std::vector<pid_t>{}; };
    QANVoduvaRorovLauncher launcher(env);

    launcher.syncRunningStateWithUserPreference();
    const bool started = servalo::helpers::fakes::pumpMainUntil(agentRuns);
    store.bools[kPromotionModeKey] = true;
    launcher.syncRunningStateWithUserPreference();
    const bool ended = servalo::helpers::fakes::pumpMainUntil([] { return !agentRuns(); });
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
    for (pid_t pid : qan::process::processesNamed("Vitrane", ::getuid())) ::kill(pid, SIGKILL);
}

}  // namespace
