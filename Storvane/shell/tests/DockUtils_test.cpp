#include "StorvaneShell/DockUtils.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KestromApps/QANLaunchPadHelper.h"
#include "StoreTestEnvironment.h"
#include "StorvaneApp/DesktopRegistration.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "qan/defaults/defaults.h"
#include "qan/paths/paths.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace fs = std::filesystem;
using qan::defaults::Array;
using qan::defaults::Defaults;
using qan::defaults::Dictionary;
using qan::defaults::Value;

Value item(const std::string& url, const std::optional<std::string>& bundleId = std::nullopt,
           const std::optional<std::string>& label = std::nullopt) {
    Dictionary tile{{"file-data", Dictionary{{"_CFURLString", url}, {"_CFURLStringType", 15}}}};
    if (bundleId) tile["bundle-identifier"] = *bundleId;
    if (label) tile["file-label"] = *label;
    return Dictionary{{"tile-type", "file-tile"}, {"tile-data", tile}};
}

std::optional<std::string> labelOf(const Value& entry) {
    const Dictionary* tile = entry.get<Dictionary>()->at("tile-data").get<Dictionary>();
    auto it = tile->find("file-label");
    return it == tile->end() ? std::nullopt
                             : std::optional<std::string>(*it->second.get<std::string>());
}

TEST(DockMatching, WhichItemIsTheApp) {
    struct Case {
        const char* name;
        Array items;
        std::string bundleId;
        std::string path;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"bundle id wins at once",
         {item("file:///x/Foo.app/"), item("file:///y/Bar.app/", "com.foo")},
         "com.foo",
         "/x/Foo.app",
         1},
        {"path ignoring case and trailing slash",
         {item("file:///Apps/Other.app/"), item("file:///Apps/Foo.app/")},
         "",
         "/apps/foo.app",
         1},
        {"a later path match replaces an earlier one",
         {item("file:///Apps/Foo.app/"), item("/Apps/Foo.app")},
         "",
         "/Apps/Foo.app",
         1},
        {"escaped characters in the URL",
         {item("file:///Apps/My%20Tool.app/")},
         "",
         "/Apps/My Tool.app",
         0},
        {"an empty identifier never matches by identifier",
         {item("file:///a.app/", "")},
         "",
         "/b.app",
         std::nullopt},
        {"items that are not maps match nothing",
         {Value("file:///Apps/Foo.app/")},
         "",
         "/Apps/Foo.app",
         std::nullopt},
        {"empty list", {}, "com.foo", "/Apps/Foo.app", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockUtils::indexOfAppInDockArray(Value(c.items), c.bundleId, c.path), c.found)
            << c.name;
    }
    EXPECT_EQ(DockUtils::indexOfAppInDockArray(Value("not a list"), "com.foo", "/a"), std::nullopt);
}

TEST(DockMatching, SharedLabelsAndStrings) {
    EXPECT_TRUE(DockUtils::isSharedBundleFileLabel(std::nullopt));
    EXPECT_TRUE(DockUtils::isSharedBundleFileLabel(""));
    EXPECT_TRUE(DockUtils::isSharedBundleFileLabel("Storvane"));
    EXPECT_TRUE(DockUtils::isSharedBundleFileLabel("Storvane.app"));
    EXPECT_FALSE(DockUtils::isSharedBundleFileLabel("Qandor"));
    EXPECT_TRUE(DockUtils::isEqualString(std::nullopt, ""));
    EXPECT_FALSE(DockUtils::isEqualString("a", std::nullopt));
    EXPECT_EQ(DockUtils::normalizePath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(DockUtils::normalizePath(""), "");
}

class DockTest : public ::testing::Test {
  protected:
    DockTest() {
        marker = env.root.path() / "dock-restarts";
        QANLaunchPadHelper::sharedInstance().setDockRestartCommand(
            {"sh", "-c", "echo restart >> \"$0\"", marker.string()});
    }
    ~DockTest() override {
        DockUtils::waitForQueuedRemovals();
        QANLaunchPadHelper::sharedInstance().setDockRestartCommand({});
    }

    void setDock(const Dictionary& domain) {
        ASSERT_TRUE(Defaults::save("com.apple.dock", domain));
    }
    Dictionary dock() { return Defaults::load("com.apple.dock").value(); }
    Array dockArray(const char* key) {
        Dictionary d = dock();
        return d.count(key) ? *d[key].get<Array>() : Array{};
    }
    int restarts() {
        std::ifstream in(marker);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }
    fs::path installedStore(const std::string& promotionId, const std::string& name) {
        return env.writeBundle("Storvane.app",
                               {{"CFBundleIdentifier", std::string("com.velmora.qanmac")},
                                {"CFBundleExecutable", std::string("Storvane")},
                                {"CFBundleName", std::string("Storvane")},
                                {"CFBundleDisplayName", name},
                                {"QANPromotionBundleId", promotionId}},
                               qan::paths::applications());
    }
    void recordOverwrite(const std::string& oldPromotion, const std::string& oldName) {
        auto& defaults = QANStoreDefaults::standard();
        defaults.setBool(true, DockUtils::kOldVersionHasInfoKey);
        defaults.setString(oldPromotion, DockUtils::kOldVersionPromotionKey);
        defaults.setString(oldName, DockUtils::kOldVersionProductKey);
    }
    std::string desktopEntry() {
        std::ifstream in(DesktopRegistration::entryPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    storvane::testing::StoreTestEnvironment env;
    fs::path marker;
};

TEST_F(DockTest, RemovingABundleRemovesWhatLiesInsideIt) {
    setDock({{"persistent-apps", Array{item("file:///Applications/Foo.app/Contents/Tool.app/"),
                                       item("file:///Applications/Foo.application/")}},
             {"persistent-others", Array{item("file:///applications/foo.app/")}},
             {"recent-apps", Array{item("/Applications/Bar.app")}},
             {"other", "kept"}});
    EXPECT_TRUE(DockUtils::doRemoveDockItemsForAppPaths({"/Applications/Foo.app"}));
    EXPECT_EQ(dockArray("persistent-apps"), (Array{item("file:///Applications/Foo.application/")}));
    EXPECT_TRUE(dockArray("persistent-others").empty());
    EXPECT_EQ(dockArray("recent-apps").size(), 1u);
    EXPECT_EQ(dock()["other"], Value("kept"));
    EXPECT_EQ(restarts(), 1);

    EXPECT_FALSE(DockUtils::doRemoveDockItemsForAppPaths({"/Applications/Foo.app"}));
    EXPECT_EQ(restarts(), 1);
}

TEST_F(DockTest, QueuedRemovalsOfNothingTouchNothing) {
    DockUtils::removeDockItemsForAppPathsAsync({"", ""});
    DockUtils::removeDockItemsForAppPathsAsync({});
    DockUtils::waitForQueuedRemovals();
    EXPECT_FALSE(fs::exists(Defaults::fileFor("com.apple.dock")));
    EXPECT_EQ(restarts(), 0);

    setDock({{"recent-apps", Array{item("file:///x/Gone.app/")}}});
    DockUtils::removeDockItemsForAppPathsAsync({"/x/Gone.app"});
    DockUtils::waitForQueuedRemovals();
    EXPECT_TRUE(dockArray("recent-apps").empty());
}

TEST_F(DockTest, AnUnreadableDockIsLeftAlone) {
    const fs::path file = Defaults::fileFor("com.apple.dock");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<plist><dict><key>persistent-apps";
    EXPECT_FALSE(DockUtils::doRemoveDockItemsForAppPaths({"/Applications/Foo.app"}));
    EXPECT_FALSE(DockUtils::writeDockArray(Array{}, "persistent-apps"));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "<plist><dict><key>persistent-apps");
}

TEST_F(DockTest, AFreshInstallRebuildsNothingAndRemembersItsIdentity) {
    const fs::path bundle = installedStore("", "Qandor");
    setDock({{"persistent-apps",
              Array{item("file://" + bundle.string() + "/", "com.velmora.qanmac", "Qandor")}}});
    DockUtils::refreshDockIconIfVersionSwitched(QANMainBundle(bundle));
    EXPECT_EQ(restarts(), 0);
    EXPECT_FALSE(fs::exists(DesktopRegistration::entryPath()));
    EXPECT_EQ(QANStoreDefaults::standard().stringForKey(DockUtils::kLastSyncedNameKey), "Qandor");
    EXPECT_EQ(QANStoreDefaults::standard().stringForKey(DockUtils::kLastSyncedPromotionKey), "");
}

TEST_F(DockTest, AnEditionSwitchInPlaceRebuildsThePinnedTile) {
    const fs::path bundle = installedStore("promo.partner", "Qandor 合作版");
    recordOverwrite("", "Qandor");
    setDock(
        {{"persistent-apps",
          Array{item("file:///elsewhere/Other.app/", "com.other"),
                item("file://" + bundle.string() + "/", "com.velmora.qanmac", "Qandor")}},
         {"recent-apps", Array{item("file://" + bundle.string() + "/", "com.velmora.qanmac")}}});
    DockUtils::refreshDockIconIfVersionSwitched(QANMainBundle(bundle));

    const Array pinned = dockArray("persistent-apps");
    ASSERT_EQ(pinned.size(), 2u);
    EXPECT_EQ(labelOf(pinned[1]), "Qandor 合作版");
    EXPECT_EQ(DockUtils::bundleIdFromDockItem(pinned[1]), "com.velmora.qanmac");
    EXPECT_TRUE(dockArray("recent-apps").empty());
    EXPECT_GE(restarts(), 1);
    EXPECT_NE(desktopEntry().find("Name=Qandor 合作版\n"), std::string::npos) << desktopEntry();
    auto& defaults = QANStoreDefaults::standard();
    EXPECT_FALSE(defaults.objectForKey(DockUtils::kOldVersionHasInfoKey));
    EXPECT_FALSE(defaults.objectForKey(DockUtils::kOldVersionProductKey));
    EXPECT_EQ(defaults.stringForKey(DockUtils::kLastSyncedPromotionKey), "promo.partner");
}

TEST_F(DockTest, TheSharedBundleNameIsNoEditionSwitch) {
    const fs::path bundle = installedStore("", "Qandor");
    recordOverwrite("", "Storvane");
    const auto check = DockUtils::checkDockRefreshNeededWithNewPromotionBundleId(
        std::string(""), std::string("Qandor"), "Test");
    EXPECT_TRUE(check.hasOverwriteRecord);
    EXPECT_FALSE(check.productNameChanged);
    EXPECT_FALSE(check.isOverwriteSwitch());
    DockUtils::refreshDockIconIfVersionSwitched(QANMainBundle(bundle));
    EXPECT_EQ(restarts(), 0);
}

TEST_F(DockTest, AStaleLabelIsRebuiltOnce) {
    const fs::path bundle = installedStore("", "Qandor");
    setDock({{"persistent-apps",
              Array{item("file://" + bundle.string() + "/", "com.velmora.qanmac", "旧名字")}}});
    EXPECT_TRUE(DockUtils::isDockTileStaleForPath(bundle.string(), "com.velmora.qanmac", "Qandor"));
    DockUtils::refreshDockIconIfVersionSwitched(QANMainBundle(bundle));
    EXPECT_EQ(labelOf(dockArray("persistent-apps")[0]), "Qandor");
    const int afterFirst = restarts();
    EXPECT_GE(afterFirst, 1);
    DockUtils::refreshDockIconIfVersionSwitched(QANMainBundle(bundle));
    EXPECT_EQ(restarts(), afterFirst);
}

TEST_F(DockTest, OutsideTheApplicationsFolderOnlyTheRuntimeIconIsRefreshed) {
    const fs::path bundle =
        env.writeBundle("Storvane.app",
                        {{"CFBundleIdentifier", std::string("com.velmora.qanmac")},
                         {"CFBundleDisplayName", std::string("Qandor 合作版")},
                         {"QANPromotionBundleId", std::string("promo.partner")}},
                        env.root.path() / "Downloads" / "Qandor.dmg");
    recordOverwrite("", "Qandor");
    setDock({{"persistent-apps",
              Array{item("file://" + bundle.string() + "/", "com.velmora.qanmac", "Qandor")}}});
    DockUtils::refreshDockIconIfVersionSwitched(QANMainBundle(bundle));
    qan::ui::testing::processEvents();
    EXPECT_EQ(labelOf(dockArray("persistent-apps")[0]), "Qandor");
    EXPECT_EQ(restarts(), 0);
    EXPECT_FALSE(QANStoreDefaults::standard().stringForKey(DockUtils::kLastSyncedNameKey));
    EXPECT_FALSE(QANStoreDefaults::standard().objectForKey(DockUtils::kOldVersionHasInfoKey));
}

TEST_F(DockTest, BeforeARelaunchOnlyAnEditionSwitchIsPrepared) {
    const fs::path bundle = installedStore("promo.partner", "Qandor 合作版");
    setDock({{"persistent-apps",
              Array{item("file://" + bundle.string() + "/", "com.velmora.qanmac", "Qandor")}}});
    DockUtils::prepareForRelaunchSyncWithTargetPath(bundle.string());
    EXPECT_EQ(restarts(), 0);

    recordOverwrite("", "Qandor");
    DockUtils::prepareForRelaunchSyncWithTargetPath(bundle.string());
    EXPECT_EQ(labelOf(dockArray("persistent-apps")[0]), "Qandor 合作版");
    EXPECT_EQ(restarts(), 1);
    EXPECT_TRUE(QANStoreDefaults::standard().boolForKey(DockUtils::kOldVersionHasInfoKey))
        << "the record stays for the relaunched copy's check";

    // A target whose Info.plist cannot be read is refreshed to be safe.
    DockUtils::prepareForRelaunchSyncWithTargetPath((env.root.path() / "Missing.app").string());
    EXPECT_EQ(restarts(), 2);
}

TEST_F(DockTest, TheDisplayNameComesFromTheLocalizationWhenTheBundleNameIsShared) {
    const fs::path bundle = env.writeBundle(
        "Storvane.app", {{"CFBundleName", std::string("Storvane")}}, env.root.path() / "apps");
    const fs::path strings = bundle / "Contents/Resources/zh-Hans.lproj/InfoPlist.strings";
    fs::create_directories(strings.parent_path());
    std::ofstream(strings) << storvane::testing::infoPlistXml(
        {{"CFBundleDisplayName", std::string("Qandor 中文")}});
    EXPECT_EQ(DockUtils::localizedDisplayNameForAppPath(bundle.string()), "Qandor 中文");
    fs::remove(strings);
    EXPECT_EQ(DockUtils::localizedDisplayNameForAppPath(bundle.string()), "Storvane");
}

}  // namespace
