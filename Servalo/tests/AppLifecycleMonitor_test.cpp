#include "Servalo/AppLifecycleMonitor.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "Servalo/BundleRollback.h"
#include "qan/testsupport/test_root.h"

namespace servalo {
namespace {

namespace fs = std::filesystem;

class MemoryStore final : public PublicKeyValueStore {
  public:
    std::map<std::string, bool> bools;
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::string> texts;

    bool getBool(const std::string& k, bool d) override { return bools.count(k) ? bools[k] : d; }
    int32_t getInt32(const std::string& k, int32_t d) override {
        return ints.count(k) ? ints[k] : d;
    }
    std::optional<std::string> getString(const std::string& k) override {
        if (!texts.count(k)) return std::nullopt;
        return texts[k];
    }
    void setBool(const std::string& k, bool v) override { bools[k] = v; }
    void setInt32(const std::string& k, int32_t v) override { ints[k] = v; }
    void setString(const std::string& k, const std::string& v) override { texts[k] = v; }
};

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A bundle with one executable whose content names its version.
void makeBundle(const fs::path& bundle, const std::string& version) {
    writeFile(bundle / "Contents" / "MacOS" / bundle.stem(), version);
    writeFile(bundle / "Contents" / "Info.plist", "<plist>" + version + "</plist>");
}

class LifecycleTest : public ::testing::Test {
  protected:
    LifecycleTest() {
        rollback_ = root_.path() / "support" / "rollback";
        apps_ = root_.path() / "apps";
        fs::create_directories(rollback_);
        fs::permissions(root_.path() / "support", fs::perms(0700));
        fs::permissions(rollback_, fs::perms(0700));
        makeBundle(apps_ / "Storvane.app", "crashing");
        AppLifecycleMonitor::Environment env;
        env.store = &store_;
        env.rollbackFolder = rollback_;
        env.applicationsFolder = apps_;
        env.isStoreRunning = [this] { return storeRuns_; };
        env.launchStore = [this] { ++launches_; };
        env.onMain = [](AppLifecycleMonitor::Task t) { t(); };
        env.afterOneSecondOnMain = [this](AppLifecycleMonitor::Task t) { delayed_.push_back(t); };
        env.needRestartMarket = [this] { return needRestart_; };
        env.clearNeedRestartMarket = [this] { needRestart_ = false; };
        monitor_.emplace(env);
        monitor_->startMonitoring();
    }

    // The store ends early `times` times in a row, with its launch flag still set.
    void crash(int times) {
        for (int i = 0; i < times; ++i) {
            store_.bools[kAppDidLaunchFlagKey] = true;
            monitor_->handleMarketTerminate();
        }
    }

    qan::testsupport::TestRoot root_;
    fs::path rollback_;
    fs::path apps_;
    MemoryStore store_;
    bool storeRuns_ = false;
    bool needRestart_ = false;
    int launches_ = 0;
    std::vector<AppLifecycleMonitor::Task> delayed_;
    std::optional<AppLifecycleMonitor> monitor_;
};

TEST_F(LifecycleTest, FourthEarlyEndRollsBackAndTellsTheUpdater) {
    makeBundle(rollback_ / "1.0" / "VelmoraQandor.app", "previous");
    store_.texts[kMarketBundleVersionKey] = "2031";
    std::vector<int32_t> counts;
    for (int i = 0; i < 3; ++i) {
        crash(1);
        counts.push_back(store_.ints[kCrashCountRecordKey]);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3}));
    crash(1);
    EXPECT_EQ(readFile(apps_ / "VelmoraQandor.app" / "Contents" / "MacOS" / "VelmoraQandor"),
              "previous");
    EXPECT_TRUE(store_.bools[kRollbackMarketFlagKey]);
    EXPECT_EQ(store_.ints[kCrashCountRecordKey], 0);
    EXPECT_FALSE(store_.bools[kAppDidLaunchFlagKey]);
    EXPECT_EQ(store_.texts[kSkipCheckForUpdateMarketBundleVersionKey], "2031");
}

TEST_F(LifecycleTest, NormalEndResetsTheCount) {
    crash(2);
    store_.bools[kAppDidLaunchFlagKey] = false;
    monitor_->handleMarketTerminate();
    EXPECT_EQ(store_.ints[kCrashCountRecordKey], 0);
}

struct RefusedCase {
    const char* name;
    bool storeRuns;
    bool savedCopy;
    bool groupWritable;

    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedRollbacks : public LifecycleTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRollbacks, LeaveTheBundleAndTheCountAlone) {
    const RefusedCase& c = GetParam();
    if (c.savedCopy) makeBundle(rollback_ / "Storvane.app", "previous");
    if (c.groupWritable) {
        fs::permissions(rollback_ / "Storvane.app" / "Contents" / "Info.plist",
                        fs::perms::group_write, fs::perm_options::add);
    }
    crash(3);
    storeRuns_ = c.storeRuns;
    crash(1);
    EXPECT_EQ(readFile(apps_ / "Storvane.app" / "Contents" / "MacOS" / "Storvane"), "crashing");
    EXPECT_EQ(store_.ints[kCrashCountRecordKey], 3);
    EXPECT_FALSE(store_.bools.count(kRollbackMarketFlagKey));
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, RefusedRollbacks,
                         ::testing::Values(RefusedCase{"NoSavedCopy", false, false, false},
                                           RefusedCase{"StoreRunsAgain", true, true, false},
                                           RefusedCase{"CopyWritableByOthers", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, RequestedRestartStartsTheStoreOneSecondLater) {
    needRestart_ = true;
    crash(1);
    EXPECT_EQ(store_.ints.count(kCrashCountRecordKey), 0u);  // not counted as a crash
    ASSERT_EQ(delayed_.size(), 1u);
    EXPECT_EQ(launches_, 0);
    delayed_[0]();
    EXPECT_EQ(launches_, 1);
}

TEST_F(LifecycleTest, LaunchClearsAPendingRestartRequest) {
    needRestart_ = true;
    monitor_->applicationDidLaunch(99999);
    EXPECT_FALSE(needRestart_);
    monitor_->applicationDidTerminate(99999);
    EXPECT_TRUE(delayed_.empty());
}

TEST(BundleRollback, LinksLeadingOutOfTheCopyAreRefused) {
    qan::testsupport::TestRoot root;
    const fs::path saved = root.path() / "rollback" / "Storvane.app";
    makeBundle(saved, "previous");
    fs::permissions(root.path() / "rollback", fs::perms(0700));
    std::string why;
    EXPECT_TRUE(isOwnRollbackCopy(saved, &why)) << why;
    fs::create_symlink("/etc/passwd", saved / "Contents" / "leak");
    EXPECT_FALSE(isOwnRollbackCopy(saved, &why));
    EXPECT_NE(why.find("links outside"), std::string::npos);
}

TEST(BundleRollback, ReplacementLeavesNoStagingBehind) {
    qan::testsupport::TestRoot root;
    const fs::path saved = root.path() / "rollback" / "Storvane.app";
    const fs::path apps = root.path() / "apps";
    makeBundle(saved, "previous");
    makeBundle(apps / "Storvane.app", "current");
    writeFile(apps / "Storvane.app" / "only-in-current", "x");
    std::string why;
    ASSERT_TRUE(replaceBundleAtomically(saved, apps, &why)) << why;
    EXPECT_EQ(readFile(apps / "Storvane.app" / "Contents" / "MacOS" / "Storvane"), "previous");
    EXPECT_FALSE(fs::exists(apps / "Storvane.app" / "only-in-current"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(apps)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Storvane.app"});
}

}  // namespace
}  // namespace servalo
