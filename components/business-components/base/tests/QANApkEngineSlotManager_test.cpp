#include "KestromBase/QANApkEngineSlotManager.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseTestFixture.h"
#include "KestromBase/QANDirectory.h"
#include "qan/defaults/defaults.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::BaseTest;

class QANApkEngineSlotManagerTest : public BaseTest {
  protected:
    QANApkEngineSlotManager& slots = QANApkEngineSlotManager::sharedManager();
    const std::string root = QANDirectory::getMarketApplicationSupportDir();

    void store(const qan::defaults::Value& value) {
        qan::defaults::Dictionary values{{"QANApkEngineActiveSlot", value}};
        ASSERT_TRUE(qan::defaults::Defaults::save("QANAppNoBundleId", values));
    }
};

TEST_F(QANApkEngineSlotManagerTest, StoredNameDecidesTheSlot) {
    const struct {
        qan::defaults::Value stored;
        QANApkEngineSlot slot;
    } cases[] = {
        {"grey", QANApkEngineSlotGrey},       {"Grey", QANApkEngineSlotStable},
        {"stable", QANApkEngineSlotStable},   {"", QANApkEngineSlotStable},
        {int64_t{1}, QANApkEngineSlotStable},
    };
    EXPECT_EQ(slots.activeSlot(), QANApkEngineSlotStable);
    for (const auto& c : cases) {
        store(c.stored);
        EXPECT_EQ(slots.activeSlot(), c.slot);
    }
}

TEST_F(QANApkEngineSlotManagerTest, FoldersAndNames) {
    const struct {
        QANApkEngineSlot slot;
        const char* name;
        const char* folder;
    } cases[] = {
        {QANApkEngineSlotStable, "stable", "/QANEngineDownload"},
        {QANApkEngineSlotGrey, "grey", "/QANEngineDownload_grey"},
        {7, "stable", "/QANEngineDownload"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANApkEngineSlotManager::slotNameForSlot(c.slot), c.name);
        EXPECT_EQ(slots.engineDirForSlot(c.slot), root + c.folder);
        EXPECT_EQ(slots.enginePathForSlot(c.slot), root + c.folder + "/qan_mac.app");
    }
    EXPECT_EQ(QANApkEngineSlotManager::allSlots(),
              (std::vector<QANApkEngineSlot>{QANApkEngineSlotStable, QANApkEngineSlotGrey}));
}

TEST_F(QANApkEngineSlotManagerTest, SlotForEnginePath) {
    const struct {
        std::string path;
        std::optional<QANApkEngineSlot> slot;
    } cases[] = {
        {slots.enginePathForSlot(QANApkEngineSlotGrey), QANApkEngineSlotGrey},
        {slots.enginePathForSlot(QANApkEngineSlotStable), QANApkEngineSlotStable},
        {root + "/QANEngineDownload/./x/../qan_mac.app", QANApkEngineSlotStable},
        {root + "//QANEngineDownload_grey//qan_mac.app", QANApkEngineSlotGrey},
        {root + "/QANEngineDownload", std::nullopt},
        {root + "/QANEngineDownload_grey/../other/qan_mac.app", std::nullopt},
        {"/elsewhere/qan_mac.app", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(slots.slotForEnginePath(c.path), c.slot) << c.path;
}

TEST_F(QANApkEngineSlotManagerTest, SwitchingIsWrittenThenAnnounced) {
    std::vector<qan::notify::UserInfo> seen;
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        kQANApkEngineActiveSlotDidChangeNotification, [&](const qan::notify::Notification& note) {
            EXPECT_EQ(std::any_cast<QANApkEngineSlotManager*>(note.object), &slots);
            seen.push_back(note.userInfo);
        });

    slots.setActiveSlot(QANApkEngineSlotGrey);
    EXPECT_TRUE(slots.isGreySlotActive());
    EXPECT_TRUE(seen.empty());
    qan::dispatch::mainLoop().runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (qan::notify::UserInfo{{"fromSlot", "0"}, {"toSlot", "1"}}));

    slots.setActiveSlot(QANApkEngineSlotGrey);
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(logged("[Slot] activeSlot未变化，忽略：grey"));

    slots.setActiveSlot(QANApkEngineSlotStable);
    qan::dispatch::mainLoop().runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (qan::notify::UserInfo{{"fromSlot", "1"}, {"toSlot", "0"}}));
    EXPECT_FALSE(slots.isGreySlotActive());
}

TEST_F(QANApkEngineSlotManagerTest, AFailedWriteAnnouncesNothing) {
    fs::create_directories(qan::defaults::Defaults::fileFor("QANAppNoBundleId").parent_path());
    std::ofstream(qan::defaults::Defaults::fileFor("QANAppNoBundleId")) << "not a plist";
    int seen = 0;
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        kQANApkEngineActiveSlotDidChangeNotification, [&](const auto&) { ++seen; });
    slots.setActiveSlot(QANApkEngineSlotGrey);
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(slots.isGreySlotActive());
}

TEST_F(QANApkEngineSlotManagerTest, RemovingFolders) {
    writeFile(fs::relative(slots.enginePathForSlot(QANApkEngineSlotStable) + "/x", root_.path()),
              "x");
    QANError error;
    EXPECT_FALSE(slots.removeEngineDirForSlot(QANApkEngineSlotStable, &error));
    EXPECT_EQ(error, (QANError{"QANApkEngineSlotErrorDomain", -1,
                               "拒绝删除当前激活槽(stable)的引擎，请先切换到另一个槽位"}));
    EXPECT_TRUE(fs::exists(slots.engineDirForSlot(QANApkEngineSlotStable)));

    EXPECT_TRUE(slots.removeEngineDirForSlot(QANApkEngineSlotGrey, &error));

    slots.setActiveSlot(QANApkEngineSlotGrey);
    EXPECT_TRUE(slots.removeEngineDirForSlot(QANApkEngineSlotStable, &error));
    EXPECT_FALSE(fs::exists(slots.engineDirForSlot(QANApkEngineSlotStable)));
    qan::dispatch::mainLoop().runUntilIdle();
}

}  // namespace
