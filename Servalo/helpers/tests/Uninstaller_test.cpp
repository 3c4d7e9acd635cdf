#include "Servalo/Helpers/Uninstaller.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;
using servalo::helpers::Uninstaller;

namespace {

struct Case {
    const char* name;
    bool storeBundlePresent;
    bool storeRunning;
    bool uninstallerPresent;
    bool ownProgram;
    bool chmodStarts;
    bool expectStart;
};

const Case kCases[] = {
    {"StoreGoneNotRunningStarts", false, false, true, true, true, true},
    {"BundlePresentStops", true, false, true, true, true, false},
    {"StoreRunningStops", false, true, true, true, true, false},
    {"UninstallerMissingStops", false, false, false, true, true, false},
    {"ForeignProgramRefused", false, false, true, false, true, false},
    {"ChmodFailureStops", false, false, true, true, false, false},
};

struct Fixture {
    qan::testsupport::TestRoot root;
    std::vector<std::vector<std::string>> ran;
    std::vector<std::vector<std::string>> started;

    Uninstaller::Environment env(const Case& c) {
        const fs::path apps = root.path() / "apps";
        fs::create_directories(apps);
        if (c.storeBundlePresent) fs::create_directories(apps / "VelmoraQandor.app");
        const fs::path helper = root.path() / "helper" / "Unmoor";
        if (c.uninstallerPresent) {
            fs::create_directories(helper.parent_path());
            std::ofstream(helper) << "#!/bin/sh\n";  // no execute bit: it still goes on
        }
        Uninstaller::Environment e;
        e.storeBundles = {apps / "Storvane.app", apps / "VelmoraQandor.app"};
        e.uninstallerPath = helper;
        e.isStoreRunning = [running = c.storeRunning] { return running; };
        e.isOwnProgram = [own = c.ownProgram](const std::string&, std::string* why) {
            if (!own) *why = "not ours";
            return own;
        };
        e.runAndWait = [this, ok = c.chmodStarts](const std::vector<std::string>& argv,
                                                  std::string* error) {
            ran.push_back(argv);
            if (!ok) *error = "no chmod";
            return ok;
        };
        e.startDetached = [this](const std::vector<std::string>& argv, std::string*) {
            started.push_back(argv);
            return true;
        };
        return e;
    }
};

class UninstallerCase : public ::testing::TestWithParam<Case> {};

TEST_P(UninstallerCase, StartsOnlyWhenStoreIsGone) {
    const Case& c = GetParam();
    Fixture f;
    auto env = f.env(c);
    const std::string helper = env.uninstallerPath.string();
    Uninstaller(env).uninstallApp();
    if (c.expectStart) {
        ASSERT_EQ(f.ran.size(), 1u);
        EXPECT_EQ(f.ran[0], (std::vector<std::string>{"/bin/chmod", "+x", helper}));
        ASSERT_EQ(f.started.size(), 1u);
        EXPECT_EQ(f.started[0], std::vector<std::string>{helper});
    } else {
        EXPECT_TRUE(f.started.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, UninstallerCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Uninstaller, OffTheMainQueueRunsThere) {
    Fixture f;
    auto env = f.env(kCases[0]);
    env.mainQueue = &qan::dispatch::mainQueue();
    Uninstaller uninstaller(env);
    uninstaller.uninstallApp();
    EXPECT_TRUE(f.started.empty());
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(f.started.size(), 1u);
}

TEST(Uninstaller, PathLiesInTheProductSupportFolder) {
    qan::testsupport::TestRoot root;
    const auto path = Uninstaller::uninstallerPath();
    EXPECT_EQ(path.filename(), "Unmoor");
    EXPECT_EQ(path.parent_path().filename(), "helper");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "com.velmora.qanmac");
}

}  // namespace
