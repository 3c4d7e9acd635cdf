#include "Servalo/Helpers/QANVoduvaRorovLauncher.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_store.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;
using servalo::helpers::QANVoduvaRorovLauncher;

namespace {

// Delayed tasks are kept and run by hand; main-queue work runs at once.
struct Harness {
    qan::testsupport::TestRoot root;
    servalo::helpers::fakes::MemoryStore store;
    nlohmann::json settings =
        nlohmann::json::parse(R"({"global":{"showComputerHealthStatusKey":1}})");
    std::vector<pid_t> agents;
    std::vector<pid_t> screenshots = {900};
    std::vector<fs::path> opened;
    std::vector<pid_t> terminated;
    std::vector<pid_t> forced;
    bool refuseTerminate = false;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
    fs::path storeBundle;

    Harness() {
        storeBundle = root.path() / "apps" / "Storvane.app";
        fs::create_directories(storeBundle / "Contents/MacOS/Vitrane.app");
    }

    QANVoduvaRorovLauncher::Environment env() {
        QANVoduvaRorovLauncher::Environment e;
        e.store = &store;
        e.packageSettings = [this] { return settings; };
        e.storeBundles = {storeBundle, root.path() / "apps" / "VelmoraQandor.app"};
        e.runningAgents = [this] { return agents; };
        e.runningScreenshotPrograms = [this] { return screenshots; };
        e.open = [this](const fs::path& bundle, std::string*) {
            opened.push_back(bundle);
            return pid_t(4242);
        };
        e.terminate = [this](pid_t pid) {
            terminated.push_back(pid);
            return !refuseTerminate;
        };
        e.forceTerminate = [this](pid_t pid) { forced.push_back(pid); };
        e.onMain = [](std::function<void()> task) { task(); };
        e.afterOnMain = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            delayed.emplace_back(delay, std::move(task));
        };
        return e;
    }
};

struct PreferCase {
    const char* name;
    const char* settings;
    bool expected;
};

const PreferCase kPreferCases[] = {
    {"NumberOne", R"({"global":{"showComputerHealthStatusKey":1}})", true},
    {"NumberZero", R"({"global":{"showComputerHealthStatusKey":0}})", false},
    {"Text", R"({"global":{"showComputerHealthStatusKey":"1"}})", false},
    {"Missing", R"({"global":{}})", false},
    {"GlobalNotDictionary", R"({"global":5})", false},
    {"NoSettings", "null", false},
};

class PreferOn : public ::testing::TestWithParam<PreferCase> {};

TEST_P(PreferOn, OnlyANumberCounts) {
    EXPECT_EQ(servalo::helpers::preferOnFrom(nlohmann::json::parse(GetParam().settings)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, PreferOn, ::testing::ValuesIn(kPreferCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackageSettings, BrokenOrMissingTextReadsAsNoPreference) {
    servalo::helpers::fakes::MemoryStore store;
    EXPECT_TRUE(servalo::helpers::packageSettingsFrom(store).is_null());
    store.strings["packageSettings"] = "{broken";
    EXPECT_FALSE(servalo::helpers::preferOnFrom(servalo::helpers::packageSettingsFrom(store)));
    store.strings["packageSettings"] = R"({"global":{"showComputerHealthStatusKey":1}})";
    EXPECT_TRUE(servalo::helpers::preferOnFrom(servalo::helpers::packageSettingsFrom(store)));
}

struct SyncCase {
    const char* name;
    bool prefer;
    bool suspended;
    bool promotion;
    std::vector<pid_t> agents;
    bool expectOpen;
    bool expectStop;  // agents and screenshot programs are ended
};

const SyncCase kSyncCases[] = {
    {"WantedAndNotRunningOpens", true, false, false, {}, true, false},
    {"WantedAndRunningDoesNothing", true, false, false, {77}, false, false},
    {"SuspendedStops", true, true, false, {77}, false, true},
    {"NotWantedStops", false, false, false, {77}, false, true},
    {"PromotionStopsWhateverThePreference", true, false, true, {77}, false, true},
};

class Sync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(Sync, FollowsPreferenceSuspensionAndPromotion) {
    const SyncCase& c = GetParam();
    Harness h;
    h.settings["global"]["showComputerHealthStatusKey"] = c.prefer ? 1 : 0;
    h.store.bools[servalo::helpers::kVitraneSuspendedKey] = c.suspended;
    h.store.bools[servalo::helpers::kPromotionModeKey] = c.promotion;
    h.agents = c.agents;
    QANVoduvaRorovLauncher(h.env()).syncRunningStateWithUserPreference();
    EXPECT_EQ(h.opened.size(), c.expectOpen ? 1u : 0u);
    if (c.expectOpen) {
        EXPECT_EQ(h.opened[0], h.storeBundle / "Contents/MacOS/Vitrane.app");
    }
    if (c.expectStop)
        EXPECT_EQ(h.terminated, (std::vector<pid_t>{77, 900}));
    else
        EXPECT_TRUE(h.terminated.empty());
}

INSTANTIATE_TEST_SUITE_P(States, Sync, ::testing::ValuesIn(kSyncCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QANVoduvaRorovLauncher, RefusedTerminateIsForced) {
    Harness h;
    h.settings = nullptr;
    h.agents = {77};
    h.refuseTerminate = true;
    QANVoduvaRorovLauncher(h.env()).syncRunningStateWithUserPreference();
    EXPECT_EQ(h.forced, (std::vector<pid_t>{77, 900}));
}

TEST(QANVoduvaRorovLauncher, AnnouncedBundlePathIsTheLastCandidate) {
    Harness h;
    fs::remove_all(h.storeBundle);
    const fs::path elsewhere = h.root.path() / "elsewhere" / "Store.app";
    fs::create_directories(elsewhere / "Contents/MacOS/Vitrane.app");
    h.store.strings[servalo::helpers::kMarketAppBundlePathKey] = elsewhere.string();
    EXPECT_EQ(QANVoduvaRorovLauncher(h.env()).voduvaRorovURL(),
              elsewhere / "Contents/MacOS/Vitrane.app");
    h.store.strings.clear();
    EXPECT_EQ(QANVoduvaRorovLauncher(h.env()).voduvaRorovURL(), std::nullopt);
}

TEST(QANVoduvaRorovLauncher, SecondRelaunchRequestWhilePendingIsIgnored) {
    Harness h;
    h.store.bools[servalo::helpers::kVitraneUpgradeRelaunchPendingKey] = true;
    QANVoduvaRorovLauncher launcher(h.env());
    launcher.handleVoduvaRorovRequestsRelaunch("{}");
    launcher.handleVoduvaRorovRequestsRelaunch("{}");
    ASSERT_EQ(h.delayed.size(), 1u);
    EXPECT_EQ(h.delayed[0].first, std::chrono::milliseconds(1500));
    h.delayed[0].second();
    EXPECT_FALSE(h.store.bools[servalo::helpers::kVitraneUpgradeRelaunchPendingKey]);
    EXPECT_EQ(h.opened.size(), 1u);
    launcher.handleVoduvaRorovRequestsRelaunch("{}");  // no longer pending
    EXPECT_EQ(h.delayed.size(), 2u);
}

TEST(QANVoduvaRorovLauncher, UpgradeFlagAtStartIsClearedOneSecondLater) {
    Harness h;
    h.agents = {77};  // running already: the start's sync leaves it alone
    h.store.bools[servalo::helpers::kVitraneUpgradeRelaunchPendingKey] = true;
    QANVoduvaRorovLauncher launcher(h.env());
    launcher.start();
    ASSERT_EQ(h.delayed.size(), 1u);
    EXPECT_EQ(h.delayed[0].first, std::chrono::milliseconds(1000));
    EXPECT_TRUE(h.store.bools[servalo::helpers::kVitraneUpgradeRelaunchPendingKey]);
    h.delayed[0].second();
    EXPECT_FALSE(h.store.bools[servalo::helpers::kVitraneUpgradeRelaunchPendingKey]);
}

}  // namespace
