#include "KestromBase/QANApkEngineStorageManager.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "BaseTestFixture.h"
#include "KestromBase/QANDirectory.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::PublicStoreTest;

class QANApkEngineStorageManagerTest : public PublicStoreTest {
  protected:
    QANApkEngineStorageManager& storage = QANApkEngineStorageManager::sharedManager();
    const std::string defaultEmu = QANDirectory::getEngineApplicationSupportDir() + "/emu";
};

TEST_F(QANApkEngineStorageManagerTest, EffectiveLocation) {
    EXPECT_EQ(storage.defaultEmuPath(), defaultEmu);
    EXPECT_FALSE(storage.customEmuPath());
    EXPECT_EQ(storage.effectiveEmuPath(), defaultEmu);

    const std::string missing = path("disk/emu").string();
    storage.setCustomEmuPath("  " + missing + "\n");
    EXPECT_EQ(storage.customEmuPath(), missing);
    EXPECT_EQ(storage.effectiveEmuPath(), defaultEmu);
    EXPECT_TRUE(logged(
        "[effectiveEmuPath] customEmuPath unreachable, fallback to default. custom=" + missing));
    EXPECT_EQ(storage.customEmuPath(), missing);

    fs::create_directories(missing);
    EXPECT_EQ(storage.effectiveEmuPath(), missing);

    storage.setCustomEmuPath("   ");
    EXPECT_FALSE(storage.customEmuPath());
    EXPECT_FALSE(QANMacTessel::publicTessel().getStringForKey(std::string("apk_engine_emu_path")));
    QANMacTessel::publicTessel().setString("", std::string("apk_engine_emu_path"));
    EXPECT_FALSE(storage.customEmuPath());
    qan::dispatch::mainLoop().runUntilIdle();
}

TEST_F(QANApkEngineStorageManagerTest, NotificationsOnTheMainQueue) {
    std::vector<qan::notify::Notification> seen;
    auto& center = qan::notify::NotificationCenter::defaultCenter();
    auto changed = center.addObserver(kQANApkEngineStorageDidChangeNotification,
                                      [&](const auto& note) { seen.push_back(note); });
    auto migrate = center.addObserver(kQANApkEngineStorageMigrateRequestNotification,
                                      [&](const auto& note) { seen.push_back(note); });
    storage.setCustomEmuPath("/x/emu");
    storage.requestMigrationToTargetEmuPath("");
    storage.requestMigrationToTargetEmuPath("/y/emu");
    EXPECT_TRUE(seen.empty());
    qan::dispatch::mainLoop().runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "QANApkEngineStorageDidChangeNotification");
    EXPECT_EQ(seen[1].name, "QANApkEngineStorageMigrateRequestNotification");
    EXPECT_EQ(seen[1].userInfo, (qan::notify::UserInfo{{"targetEmuPath", "/y/emu"}}));
    EXPECT_EQ(std::any_cast<QANApkEngineStorageManager*>(seen[1].object), &storage);
    EXPECT_TRUE(logged("requestMigration with empty target, ignore"));
}

TEST_F(QANApkEngineStorageManagerTest, ComposeAndAvailability) {
    const struct {
        std::string parent;
        std::string composed;
    } cases[] = {{" /media/d \t", "/media/d/emu"}, {"   ", ""}, {"", ""}, {"/", "/emu"}};
    for (const auto& c : cases) {
        EXPECT_EQ(storage.composeEmuPathInsideParentDir(c.parent), c.composed) << c.parent;
    }
    EXPECT_FALSE(storage.isCustomEmuPathAvailable(""));
    EXPECT_TRUE(storage.isCustomEmuPathAvailable(root_.path().string()));
}

TEST_F(QANApkEngineStorageManagerTest, TotalSizeCountsRegularFilesOnly) {
    writeFile(fs::relative(defaultEmu + "/a.img", root_.path()), std::string(100, 'a'));
    writeFile(fs::relative(defaultEmu + "/d/b.img", root_.path()), std::string(20, 'b'));
    fs::create_symlink(defaultEmu + "/a.img", defaultEmu + "/link");
    EXPECT_EQ(storage.currentEmuTotalSize(), 120u);
    fs::remove_all(defaultEmu);
    EXPECT_EQ(storage.currentEmuTotalSize(), 0u);
}

TEST_F(QANApkEngineStorageManagerTest, ExistingAncestorAndCapacity) {
    fs::create_directories(path("disk"));
    const struct {
        std::string path;
        std::optional<std::string> ancestor;
    } cases[] = {
        {path("disk/not/yet/emu").string(), path("disk").string()},
        {path("disk/").string(), path("disk").string()},
        {path("disk").string(), path("disk").string()},
        {"/", "/"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storage._existingAncestorForPath(c.path), c.ancestor) << c.path;
    }
    EXPECT_GT(storage.availableCapacityBytesForPath(path("disk/not/yet/emu").string()), 0u);
    EXPECT_EQ(storage.availableCapacityBytesForPath(""), 0u);
}

}  // namespace
