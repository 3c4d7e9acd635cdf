#include "Servalo/Helpers/ContextMenuProcess.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "memory_store.h"
#include "qan/paths/paths.h"
#include "qan/process/proc_query.h"
#include "qan/testsupport/test_root.h"
#include "wait_until.h"

namespace servalo::helpers {
namespace {

namespace fs = std::filesystem;
using Outcome = ContextMenuProcess::Outcome;

struct Case {
    const char* name;
    bool featureOn;
    const char* config;  // nullptr: no config stored
    bool installHost;
    std::vector<Outcome> outcomes;  // of consecutive calls
};

class ContextMenuProcessTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        bundle_ = qan::paths::applications() / "Storvane.app";
        host_ = ContextMenuProcess::hostOf(bundle_);
    }
    void TearDown() override {
        for (const pid_t pid : ourHosts()) ::kill(pid, SIGKILL);
    }

    void installHost() {
        fs::create_directories(host_.parent_path());
        fs::copy_file(AGENT_STANDIN_EXE, host_);
        fs::permissions(host_, fs::perms::owner_all);
    }

    std::vector<pid_t> ourHosts() const {
        std::vector<pid_t> pids;
        for (const pid_t pid : qan::process::processesNamed(kContextMenuHostProgram, ::getuid())) {
            std::error_code ec;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == host_)
                pids.push_back(pid);
        }
        return pids;
    }

    qan::testsupport::TestRoot root_;
    fakes::MemoryStore store_;
    fs::path bundle_;
    fs::path host_;
};

TEST_P(ContextMenuProcessTest, StartsTheHostOnlyWhenOnInstalledAndNotRunning) {
    const Case& c = GetParam();
    store_.setBool(kContextMenuFeatureKey, c.featureOn);
    if (c.config) store_.setString(kContextMenuConfigKey, c.config);
    if (c.installHost) installHost();

    ContextMenuProcess control(store_, {qan::paths::applications() / "Missing.app", bundle_});
    EXPECT_EQ(control.isFeatureEnabled(), c.featureOn);
    bool started = false;
    for (const Outcome expected : c.outcomes) {
        EXPECT_EQ(control.ensureBackgroundRunning(), expected);
        started = started || expected == Outcome::Started;
    }

    if (started) {
        ASSERT_TRUE(fakes::pumpMainUntil([&] { return !ourHosts().empty(); }));
        EXPECT_EQ(ourHosts().size(), 1u);
        // A fresh control finds the running host through /proc alone.
        ContextMenuProcess other(store_, {bundle_});
        EXPECT_EQ(other.ensureBackgroundRunning(), Outcome::AlreadyRunning);
    } else {
        EXPECT_TRUE(ourHosts().empty());
    }
}

const char* kOn = R"({"enabled": true})";

INSTANTIATE_TEST_SUITE_P(
    Cases, ContextMenuProcessTest,
    ::testing::Values(
        Case{"FeatureOff", false, kOn, true, {Outcome::FeatureOff}},
        Case{"HostMissing", true, kOn, false, {Outcome::Missing, Outcome::Missing}},
        Case{"ConfigMissing", true, nullptr, true, {Outcome::ConfigOff}},
        Case{"ConfigDisabled", true, R"({"enabled": false})", true, {Outcome::ConfigOff}},
        Case{"ConfigNotJson", true, "{enabled", true, {Outcome::ConfigOff}},
        Case{"ConfigEnabledNotBool", true, R"({"enabled": "yes"})", true, {Outcome::ConfigOff}},
        Case{"StartsOnceWhileRunning",
             true,
             kOn,
             true,
             {Outcome::Started, Outcome::AlreadyRunning}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextMenuProcessTest, HostWritableByOthersIsNotStarted) {
    store_.setBool(kContextMenuFeatureKey, true);
    store_.setString(kContextMenuConfigKey, kOn);
    installHost();
    fs::permissions(host_, fs::perms::others_write, fs::perm_options::add);

    ContextMenuProcess control(store_, {bundle_});
    EXPECT_EQ(control.ensureBackgroundRunning(), Outcome::NotOurs);
    EXPECT_TRUE(ourHosts().empty());
}

}  // namespace
}  // namespace servalo::helpers
