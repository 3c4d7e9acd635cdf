#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "AppsFixture.h"
#include "KestromApps/QANWorkspace.h"
#include "KestromBase/QANRunningApplications.h"
#include "qan/paths/paths.h"
#include "qan/process/pid_guard.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

struct Opened {
    std::optional<pid_t> pid;
    std::string error;
};

Opened open(QANWorkspace& workspace, const std::string& bundle, const QANOpenOptions& options) {
    Opened opened;
    workspace.openApplication(bundle, options, [&](std::optional<pid_t> pid, const std::string& e) {
        opened = {pid, e};
    });
    return opened;
}

// A bundle whose executable is a copy of sleep(1), so the running process lies inside it. A
// running instance is found by bundle identifier across all the user's processes, so tests
// that run at the same time use identifiers of their own.
std::string sleeperBundle(const std::string& bundleIdentifier = "com.example.sleeper") {
    fs::path bundle = qan::paths::applications() / "Sleeper.app";
    apps_test::writeBundle(bundle, bundleIdentifier);
    fs::path exe = bundle / "Contents/MacOS/Sleeper";
    fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
    fs::permissions(exe, fs::perms::owner_all);
    return bundle.string();
}

TEST(SystemWorkspace, StartsFindsAndReusesOurOwnProgram) {
    qan::testsupport::TestRoot root;
    auto workspace = QANWorkspace::shared();
    const std::string bundle = sleeperBundle();
    EXPECT_EQ(workspace->urlForApplicationWithBundleIdentifier("com.example.sleeper"), bundle);

    QANOpenOptions options;
    options.arguments = {"30"};
    Opened first = open(*workspace, bundle, options);
    ASSERT_TRUE(first.pid) << first.error;
    qan::process::PidGuard guard(*first.pid);

    auto running = workspace->runningApplicationsWithBundleIdentifier("com.example.sleeper");
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].pid, *first.pid);
    EXPECT_EQ(running[0].bundlePath, bundle);
    // The workspace and the engine information classes read one list of running bundles.
    const auto all = QANRunningApplications::list();
    EXPECT_NE(std::find(all.begin(), all.end(), running[0]), all.end());
    EXPECT_EQ(open(*workspace, bundle, options).pid, first.pid);
    EXPECT_TRUE(workspace->terminate(*first.pid));
}

TEST(SystemWorkspace, RefusesProgramsThatAreNotOurOwnInstalledOnes) {
    qan::testsupport::TestRoot root;
    auto workspace = QANWorkspace::shared();
    const std::string bundle = sleeperBundle("com.example.sleeper.refused");
    fs::permissions(fs::path(bundle) / "Contents/MacOS/Sleeper", fs::perms::others_write,
                    fs::perm_options::add);
    Opened writable = open(*workspace, bundle, {});
    EXPECT_FALSE(writable.pid);
    EXPECT_TRUE(writable.error.starts_with("not our own installed program")) << writable.error;

    fs::path outside = root.path() / "elsewhere/Sleeper.app";
    fs::create_directories(outside.parent_path());
    fs::rename(bundle, outside);
    Opened foreign = open(*workspace, outside.string(), {});
    EXPECT_FALSE(foreign.pid);
}

}  // namespace
