#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Servalo/Helpers/BundleWatch.h"
#include "Servalo/Helpers/FolderWatch.h"
#include "Servalo/Helpers/Uninstaller.h"
#include "Servalo/StoreBundle.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace servalo::helpers;

namespace {

TEST(BundleWatchIntegration, DeletingTheStoreBundleStartsTheUninstaller) {
    qan::testsupport::TestRoot root;
    const fs::path apps = qan::paths::applications();
    const fs::path shortcuts = apps / "VelmoraQandor";
    fs::create_directories(shortcuts);
    const auto bundles = servalo::store_bundle::bundlePaths();
    fs::create_directories(bundles.front() / "Contents" / "MacOS");

    // The uninstaller stand-in leaves a mark; it is installed without the execute bit, which
    // the start adds.
    const fs::path marker = root.path() / "uninstalled";
    const fs::path helper = Uninstaller::uninstallerPath();
    fs::create_directories(helper.parent_path());
    std::ofstream(helper) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(helper, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);

    auto env = Uninstaller::defaultEnvironment();
    env.isStoreRunning = [] { return false; };
    Uninstaller uninstaller(env);
    int shortcutEvents = 0;
    BundleWatch judge(
        {.storeBundles = bundles,
         .shortcutFolder = shortcuts,
         .uninstallApp = [&] { uninstaller.uninstallApp(); },
         .deliverToStore = [&](const nlohmann::json&, std::string_view) { ++shortcutEvents; }});
    FolderWatch watch({shortcuts, apps}, qan::dispatch::mainQueue(),
                      [&](const FolderWatch::Event& e) {
                          judge.handleEvent(e.path, e.index, e.flags, e.eventId);
                      });
    ASSERT_TRUE(watch.start());

    fs::create_directories(shortcuts / "Some Game.app" / "Contents");
    fs::remove_all(shortcuts / "Some Game.app");
    EXPECT_TRUE(servalo::helpers::fakes::pumpMainUntil([&] { return shortcutEvents > 0; }));

    fs::rename(bundles.front(), root.path() / "Trashed.app");
    EXPECT_TRUE(servalo::helpers::fakes::pumpMainUntil([&] { return fs::exists(marker); }));
    watch.stop();
    qan::dispatch::mainLoop().runUntilIdle();  // what the watch posted still finds its judge
}

}  // namespace
