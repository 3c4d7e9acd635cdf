#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GlimbraFixture.h"

namespace fs = std::filesystem;

namespace {

using apps_test::GlimbraFixture;

class GlimbraKeepAliveTest : public GlimbraFixture {
  protected:
    void enableShortcuts() { store->setString("1", std::string(GlimbraShortcutsEnabledPublicKey)); }
    // One keep-alive call at `at` seconds after the start, with its main-queue work run.
    void ensureAt(double at) {
        now = 1000 + at;
        helper().ensureRizaziraraRunning();
        runMain();
    }
};

TEST_F(GlimbraKeepAliveTest, AProgramThatDoesNotStayUpIsRetriedAfterABackOff) {
    installGlimbra();
    enableShortcuts();
    ensureAt(0);
    EXPECT_EQ(opens(), 1u);
    EXPECT_TRUE(logs.contains(2, "ensure launch ok pid=500"));
    ensureAt(3);
    EXPECT_EQ(opens(), 1u);
    ensureAt(9);
    EXPECT_EQ(opens(), 1u);
    EXPECT_TRUE(logs.contains(2, "ensure backoff streak=1 delay=3s reason=did-not-stay-up"));
    ensureAt(11);
    EXPECT_EQ(opens(), 1u);
    ensureAt(12.5);
    EXPECT_EQ(opens(), 2u);
    EXPECT_EQ(workspace->calls.back(), "open " + glimbraApp + " background");

    workspace->running = {{42, GlimbraBundleIdentifier, glimbraApp}};
    ensureAt(30);
    EXPECT_TRUE(logs.contains(2, "ensure recovered after streak=1"));
    EXPECT_EQ(opens(), 2u);
}

TEST_F(GlimbraKeepAliveTest, ALaunchBlocksOthersWhileInFlight) {
    installGlimbra();
    enableShortcuts();
    now = 1000;
    helper().ensureRizaziraraRunning();  // completion still waits on the main queue
    helper().ensureRizaziraraRunning();
    EXPECT_EQ(opens(), 1u);
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, std::chrono::milliseconds(5000));
}

TEST_F(GlimbraKeepAliveTest, BackOffDoublesUpToFortyEightSeconds) {
    enableShortcuts();  // and no program on disk
    const int delays[] = {3, 6, 12, 24, 48, 48, 48, 48, 48};
    double at = 0;
    for (size_t i = 0; i < std::size(delays); ++i) {
        ensureAt(at);
        long streak = std::min<long>(static_cast<long>(i) + 1, 8);
        EXPECT_TRUE(logs.contains(2, "ensure backoff streak=" + std::to_string(streak) + " delay=" +
                                         std::to_string(delays[i]) + "s reason=not-on-disk"))
            << i;
        at += delays[i];
    }
    EXPECT_EQ(opens(), 0u);
}

TEST_F(GlimbraKeepAliveTest, StaleInstancesAreAllEndedBeforeTheRelaunch) {
    installGlimbra();
    enableShortcuts();
    workspace->running = {
        {1, GlimbraBundleIdentifier, glimbraApp},
        {2, GlimbraDebugBundleIdentifier, (root.path() / "old/Glimbra.app").string()}};
    workspace->refusesToEnd = {2};
    ensureAt(0);
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"terminate 1", "terminate 2", "force 2",
                                                          "open " + glimbraApp + " background"}));
    EXPECT_TRUE(logs.contains(2, "ensure replace stale instance count=2"));
}

TEST_F(GlimbraKeepAliveTest, NothingHappensWhileShortcutsAreOff) {
    installGlimbra();
    ensureAt(0);
    EXPECT_TRUE(workspace->calls.empty());
    workspace->openError = "refused";
    enableShortcuts();
    ensureAt(1);
    EXPECT_TRUE(logs.contains(4, "ensure launch failed: refused"));
    EXPECT_TRUE(logs.contains(2, "ensure backoff streak=1 delay=3s reason=open-error"));
}

TEST_F(GlimbraKeepAliveTest, ProbeReadsTheFingerprintOfOurOwnProgram) {
    struct Case {
        std::string script;
        std::optional<std::string> fingerprint;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"#!/bin/sh\necho '  screen=1 audio=0 '\n", "screen=1 audio=0", ""},
        {"#!/bin/sh\necho 'granted'\n", std::nullopt, "permission probe empty output status=0"},
        {"#!/bin/sh\nexit 3\n", std::nullopt, "permission probe empty output status=3"},
    };
    for (const Case& c : cases) {
        installGlimbra(c.script);
        EXPECT_EQ(helper().qan_probePermissionFingerprint(), c.fingerprint) << c.script;
        if (!c.log.empty()) {
            EXPECT_TRUE(logs.contains(2, c.log)) << c.log;
        }
    }
}

TEST_F(GlimbraKeepAliveTest, ProbeEndsAProgramThatDoesNotAnswer) {
    installGlimbra("#!/bin/sh\nexec sleep 30\n");
    EXPECT_EQ(helper().qan_probePermissionFingerprint(), std::nullopt);
    EXPECT_TRUE(logs.contains(2, "permission probe timed out"));
}

TEST_F(GlimbraKeepAliveTest, ProbeRefusesProgramsThatAreNotOurOwnInstalledOnes) {
    installGlimbra("#!/bin/sh\necho screen=1\n");
    fs::path exe = fs::path(glimbraApp) / "Contents/MacOS/Glimbra";
    fs::permissions(exe, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(helper().qan_probePermissionFingerprint(), std::nullopt);
    EXPECT_TRUE(logs.contains(4, "permission probe refused"));

    fs::remove_all(glimbraApp);
    EXPECT_EQ(helper().qan_probePermissionFingerprint(), std::nullopt);
    EXPECT_TRUE(logs.contains(2, "permission probe missing executable"));
}

TEST_F(GlimbraKeepAliveTest, PermissionChangeRestartsARunningProgram) {
    std::string answer = "screen=1";
    bool timesOut = false;
    probe = [&](const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
        EXPECT_EQ(argv.back(), "--permission-fingerprint");
        EXPECT_EQ(timeout, std::chrono::milliseconds(2000));
        GlimbraHelper::ProbeResult result;
        result.launched = true;
        result.timedOut = timesOut;
        result.exitStatus = 0;
        result.output = answer + "\n";
        return result;
    };
    installGlimbra();
    workspace->running = {{7, GlimbraBundleIdentifier, glimbraApp}};

    helper().restartRizaziraraIfPermissionChanged();
    runMain();
    EXPECT_TRUE(logs.contains(2, "permission fingerprint baseline screen=1, restart screenshot"));
    EXPECT_EQ(workspace->calls, std::vector<std::string>{"terminate 7"});
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, std::chrono::milliseconds(1200));
    delayed[0].second();
    runMain();
    EXPECT_EQ(workspace->calls.back(), "open " + glimbraApp + " background");
    EXPECT_TRUE(logs.contains(2, "permission restart launch ok pid=500"));

    workspace->calls.clear();
    helper().restartRizaziraraIfPermissionChanged();
    EXPECT_TRUE(logs.contains(2, "permission fingerprint unchanged screen=1"));
    answer = "screen=0";
    helper().restartRizaziraraIfPermissionChanged();
    runMain();
    EXPECT_TRUE(logs.contains(2, "permission fingerprint changed screen=1 -> screen=0"));
    EXPECT_TRUE(logs.contains(2, "permission changed but screenshot not running, skip restart"));
    EXPECT_TRUE(workspace->calls.empty());

    timesOut = true;
    helper().restartRizaziraraIfPermissionChanged();
    EXPECT_TRUE(logs.contains(2, "permission probe timed out"));
    EXPECT_TRUE(logs.contains(2, "permission probe failed, skip screenshot restart"));
    EXPECT_EQ(store->getStringForKey(std::string(GlimbraPermissionFingerprintPublicKey)),
              "screen=0");
}

}  // namespace
