#include "Servalo/Helpers/BundleWatch.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;
using servalo::helpers::BundleWatch;

namespace {

// Paths are relative to the test root; "apps" holds the store bundles, "apps/VelmoraQandor"
// the shortcut bundles.
struct Case {
    const char* name;
    std::vector<const char*> present;  // folders that exist when the event arrives
    const char* eventPath;             // "" for an event without a path
    bool expectUninstall;
    std::optional<std::string> expectShortcut;
};

const Case kCases[] = {
    {"StoreGoneStartsUninstall", {}, "apps/Storvane.app", true, std::nullopt},
    {"OtherStoreNameStillPresent",
     {"apps/VelmoraQandor.app"},
     "apps/Storvane.app",
     false,
     std::nullopt},
    {"StoreStillPresent", {"apps/Storvane.app"}, "apps/Storvane.app", false, std::nullopt},
    {"RenamedAwayCountsAsGone", {"apps/Storvane old.app"}, "apps/Storvane.app", true, std::nullopt},
    {"ShortcutGoneReportsName", {}, "apps/VelmoraQandor/Some Game.app", false, "Some Game"},
    {"ShortcutStillPresent",
     {"apps/VelmoraQandor/Some Game.app"},
     "apps/VelmoraQandor/Some Game.app",
     false,
     std::nullopt},
    {"FileInsideShortcutIgnored",
     {},
     "apps/VelmoraQandor/Some Game.app/Contents/Info.plist",
     false,
     std::nullopt},
    {"ShortcutInSubfolderIsStillUnderPrefix", {}, "apps/VelmoraQandor/sub/X.app", false, "X"},
    {"SiblingFolderWithSharedPrefixIgnored", {}, "apps/VelmoraQandorX/Y.app", false, std::nullopt},
    {"OtherAppInApplicationsIgnored", {}, "apps/Other.app", false, std::nullopt},
    {"EmptyPathSkipped", {}, "", false, std::nullopt},
};

class BundleWatchCase : public ::testing::TestWithParam<Case> {};

TEST_P(BundleWatchCase, JudgesByWhatExistsNow) {
    const Case& c = GetParam();
    qan::testsupport::TestRoot root;
    const fs::path apps = root.path() / "apps";
    fs::create_directories(apps / "VelmoraQandor");
    for (const char* p : c.present) fs::create_directories(root.path() / p);

    int uninstalls = 0;
    std::vector<nlohmann::json> sent;
    BundleWatch watch({.storeBundles = {apps / "Storvane.app", apps / "VelmoraQandor.app"},
                       .shortcutFolder = apps / "VelmoraQandor",
                       .uninstallApp = [&] { ++uninstalls; },
                       .deliverToStore =
                           [&](const nlohmann::json& m, std::string_view bytes) {
                               EXPECT_EQ(nlohmann::json::parse(bytes), m);
                               sent.push_back(m);
                           }});
    const std::string path = *c.eventPath ? (root.path() / c.eventPath).string() : std::string();
    watch.handleEvent(path, 0, 0x200, 7);

    EXPECT_EQ(uninstalls, c.expectUninstall ? 1 : 0);
    if (c.expectShortcut) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], BundleWatch::shortcutUninstallEvent(*c.expectShortcut));
    } else {
        EXPECT_TRUE(sent.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Events, BundleWatchCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BundleWatch, ShortcutUninstallEventShape) {
    const auto m = BundleWatch::shortcutUninstallEvent("Some Game");
    EXPECT_EQ(m, nlohmann::json::parse(R"({"type":"event","action":"shortcutUninstall",
        "from":"service","to":"appstore","info":{"shortcutName":"Some Game"}})"));
}

TEST(BundleWatch, NameThatCannotBeWrittenSendsNothing) {
    std::vector<nlohmann::json> sent;
    BundleWatch watch(
        {.storeBundles = {},
         .shortcutFolder = {},
         .uninstallApp = {},
         .deliverToStore = [&](const nlohmann::json& m, std::string_view) { sent.push_back(m); }});
    watch.sendShortcutUninstallEventWithShortcutName(std::string("bad\xff name"));
    EXPECT_TRUE(sent.empty());
}

}  // namespace
