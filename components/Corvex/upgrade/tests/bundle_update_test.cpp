#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "test_bundle_zip.h"
#include "update_test_support.h"
#include "upgrade/LoderoUpgrader.h"

namespace fs = std::filesystem;

namespace {

// Postpones the relaunch when asked to and keeps the block that resumes it.
class PostponingRecorder : public CycleRecorder {
  public:
    explicit PostponingRecorder(bool postpone) : postpone_(postpone) {}
    std::optional<bool> shouldPostponeRelaunchForUpdate(LoderoUpgrader&, const SUAppcastItem&,
                                                        std::function<void()> resume) override {
        resume_ = std::move(resume);
        return postpone_;
    }
    void resume() {
        if (resume_) resume_();
    }

  private:
    bool postpone_;
    std::function<void()> resume_;
};

TEST(BundleUpdate, InstallsTheVerifiedArchiveOverTheTargetBundleAndRelaunches) {
    const KeyPair key;
    enum class Target { Configured, Running, None };
    using Events = std::vector<std::string>;
    struct Case {
        const char* what;
        Target target;
        std::string archiveBundleId;
        std::vector<std::string> relaunchArgv;
        bool postpone;
        int64_t abortCode;  // 0: installed
        Events events;
        std::optional<bool> relaunched;
    } cases[] = {
        {"engine bundle, relaunched",
         Target::Configured,
         "com.velmora.qanmac",
         {"/bin/true"},
         false,
         0,
         {"downloaded", "install", "relaunch"},
         true},
        {"running program's bundle, no relaunch",
         Target::Running,
         "com.velmora.qanmac",
         {},
         false,
         0,
         {"downloaded", "install"},
         false},
        {"relaunch postponed until resumed",
         Target::Configured,
         "com.velmora.qanmac",
         {"/bin/true"},
         true,
         0,
         {"downloaded", "install"},
         std::nullopt},
        {"no bundle to install into",
         Target::None,
         "com.velmora.qanmac",
         {"/bin/true"},
         false,
         6303,
         {"downloaded", "install"},
         std::nullopt},
        {"archive of another program",
         Target::Configured,
         "com.other",
         {"/bin/true"},
         false,
         7108,
         {"downloaded", "install"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        qan::testsupport::TestRoot root;
        const fs::path bundle = root.path() / "Qan.app";
        makeInstalledBundle(bundle, "com.velmora.qanmac");
        const std::string archive =
            newBundleArchive(root.path() / "update.zip", "Qan.app", c.archiveBundleId, "3.2");
        ASSERT_FALSE(archive.empty());
        const SignedFeed feed(archive, "3.2", key.sign(archive));

        auto driver = std::make_shared<InstallingDriver>();
        auto config = testConfiguration(key.publicKey(), driver);
        config->automaticallyChecksForUpdates = false;
        if (c.target == Target::Configured) config->bundlePath = bundle.string();
        auto recorder = std::make_shared<PostponingRecorder>(c.postpone);
        auto upgrader = LoderoUpgrader::create();
        upgrader->setConfigSource({[&feed](const std::string&) { return feed.gray; }, {}});
        upgrader->setInstallSettings(
            {c.target == Target::Running ? bundle.string() : "", c.relaunchArgv});
        QANError error;
        ASSERT_TRUE(upgrader->startWithConfiguration(config, nullptr, recorder, &error));
        upgrader->checkForFeedUpdatesInBackground();
        ASSERT_TRUE(recorder->waitForCycle()) << c.what;

        EXPECT_EQ(recorder->aborted ? recorder->aborted->code : 0, c.abortCode) << c.what;
        EXPECT_EQ(recorder->events(), c.events) << c.what;
        EXPECT_EQ(readFile(bundle / "Contents" / "MacOS" / "run"),
                  c.abortCode ? "old" : "#!/bin/sh\necho new\n")
            << c.what;
        {
            std::lock_guard lock(driver->mutex);
            EXPECT_EQ(driver->relaunched, c.relaunched) << c.what;
        }
        if (c.postpone) {
            recorder->resume();
            EXPECT_EQ(recorder->events().back(), "relaunch") << c.what;
            std::lock_guard lock(driver->mutex);
            EXPECT_EQ(driver->relaunched, true) << c.what;
        }
    }
}

}  // namespace
