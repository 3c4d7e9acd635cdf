#include "KestromApps/QANGPTKManager.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/notify/notification_center.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// An extracted outer image holding an extracted inner image for `version`, with the toolkit
// layout minus `omit` (a path relative to the inner image).
fs::path makeImage(const fs::path& root, const std::string& version, const std::string& omit = {}) {
    fs::path outer = root / ("outer-" + version + ".dmg");
    fs::path inner = outer / ("Evaluation environment for Windows games " + version + ".dmg");
    const std::vector<std::string> files = {
        "redist/lib/external/D3DMetal.framework/D3DMetal",
        "redist/lib/external/libd3dshared.dylib",
        "redist/lib/wine/x86_64-unix/ntdll.so",
        "redist/lib/wine/x86_64-windows/d3d11.dll",
    };
    for (const std::string& file : files) {
        touch(inner / file, version);
    }
    touch(outer / "README.txt");
    if (!omit.empty()) {
        fs::remove_all(inner / omit);
    }
    return outer;
}

class GPTKTest : public ::testing::Test {
  protected:
    // Runs the import on the work queue and its completion on the main loop.
    std::pair<std::optional<QANGPTKComponent>, QANGPTKError> import(const fs::path& image,
                                                                    bool overwrite) {
        std::optional<std::pair<std::optional<QANGPTKComponent>, QANGPTKError>> answer;
        manager.importFromDMG(image, overwrite,
                              [&](const std::optional<QANGPTKComponent>& c, const QANGPTKError& e) {
                                  answer.emplace(c, e);
                              });
        work.sync([] {});
        qan::dispatch::mainLoop().runUntilIdle();
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(std::make_pair(std::nullopt, QANGPTKError{}));
    }

    std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e :
             fs::directory_iterator(QANGPTKManager::componentsRootDirectory(), ec)) {
            std::string name = e.path().filename().string();
            if (name.ends_with(".tmp") || name.ends_with(".bak")) names.push_back(name);
        }
        return names;
    }

    qan::testsupport::TestRoot root;
    qan::dispatch::SerialQueue work{"gptk.test"};
    QANGPTKManager manager{work, qan::dispatch::mainQueue()};
};

TEST_F(GPTKTest, ImportCopiesBothFoldersWritesTheManifestAndAnnouncesTheChange) {
    int changes = 0;
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        QANGPTKComponentsDidChangeNotification, [&](const qan::notify::Notification& n) {
            EXPECT_EQ(std::any_cast<QANGPTKManager*>(n.object), &manager);
            ++changes;
        });
    auto [component, error] = import(makeImage(root.path(), "3.0"), false);
    ASSERT_FALSE(error) << error.error.message;
    ASSERT_TRUE(component);
    fs::path dest = QANGPTKManager::componentsRootDirectory() / "gptk-3.0-import";
    EXPECT_EQ(*component, (QANGPTKComponent{"gptk-3.0-import", "Apple GPTK 3.0 Imported", "3.0",
                                            dest.string()}));
    EXPECT_TRUE(fs::exists(dest / "external/D3DMetal.framework/D3DMetal"));
    EXPECT_TRUE(fs::exists(dest / "wine/x86_64-windows/d3d11.dll"));
    std::ifstream in(dest / "manifest.json");
    nlohmann::json manifest = nlohmann::json::parse(in);
    EXPECT_EQ(manifest["environment_template"]["WINEDLLPATH"], "${COMPONENT_PATH}/wine");
    EXPECT_EQ(manifest["environment_template"]["WINE_GPTK_LIBD3DSHARED_PATH"],
              "${COMPONENT_PATH}/external/libd3dshared.dylib");
    EXPECT_EQ(manifest["link_unix_libs"], nlohmann::json::array());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(manager.hasComponentForVersion("3.0"));
    EXPECT_FALSE(manager.hasComponentForVersion(""));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(GPTKTest, BadImagesFailWithTheirCodeAndLeaveNothingBehind) {
    struct Case {
        std::string name;
        std::function<fs::path(const fs::path&)> image;
        int64_t code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path& r) { return r / "absent.dmg"; }, 1007, "dmg 文件不存在"},
        {"real image file",
         [](const fs::path& r) {
             touch(r / "real.dmg");
             return r / "real.dmg";
         },
         1004, "挂载 dmg 失败: "},
        {"no inner image",
         [](const fs::path& r) {
             fs::create_directories(r / "empty.dmg/Evaluation environment for Windows games  .dmg");
             return r / "empty.dmg";
         },
         1001, "未在 dmg 中找到 GPTK 内层组件"},
        {"unsupported", [](const fs::path& r) { return makeImage(r, "2.0"); }, 1002,
         "不支持的 GPTK 版本: 2.0"},
        {"no windows folder",
         [](const fs::path& r) { return makeImage(r, "2.1", "redist/lib/wine/x86_64-windows"); },
         1001, "GPTK 内部结构校验失败"},
        {"no shared library",
         [](const fs::path& r) {
             return makeImage(r, "2.1", "redist/lib/external/libd3dshared.dylib");
         },
         1001, "GPTK 内部缺少 libd3dshared.dylib"},
    };
    for (const Case& c : cases) {
        fs::path base = root.path() / c.name;
        fs::create_directories(base);
        auto [component, error] = import(c.image(base), false);
        EXPECT_FALSE(component) << c.name;
        EXPECT_EQ(error.error.domain, "QANGPTKErrorDomain") << c.name;
        EXPECT_EQ(error.error.code, c.code) << c.name;
        EXPECT_TRUE(error.error.message.starts_with(c.message))
            << c.name << ": " << error.error.message;
        EXPECT_TRUE(leftovers().empty()) << c.name;
    }
    EXPECT_TRUE(manager.installedComponents().empty());
}

TEST_F(GPTKTest, UnsupportedVersionCarriesTheVersion) {
    auto [component, error] = import(makeImage(root.path(), "2.0"), false);
    EXPECT_EQ(error.version, "2.0");
}

TEST_F(GPTKTest, SecondImportNeedsOverwriteAndThenReplacesTheFolder) {
    fs::path image = makeImage(root.path(), "3.0");
    ASSERT_TRUE(import(image, false).first);
    fs::path dest = QANGPTKManager::installPathForVersion("3.0");
    touch(dest / "stale.txt");

    auto [again, refused] = import(image, false);
    EXPECT_FALSE(again);
    EXPECT_EQ(refused.error.code, 1003);
    EXPECT_EQ(refused.error.message, "GPTK 3.0 已导入");
    EXPECT_EQ(refused.version, "3.0");
    EXPECT_TRUE(fs::exists(dest / "stale.txt"));

    auto [replaced, error] = import(image, true);
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(error);
    EXPECT_FALSE(fs::exists(dest / "stale.txt"));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(GPTKTest, LeftoverTemporaryAndBackupFoldersAreClearedByTheNextImport) {
    fs::path dest = QANGPTKManager::installPathForVersion("2.1");
    touch(fs::path(dest.string() + ".tmp") / "old");
    touch(fs::path(dest.string() + ".bak") / "old");
    EXPECT_TRUE(import(makeImage(root.path(), "2.1"), false).first);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(GPTKTest, ListingTakesOnlyFoldersWithACompleteManifestSortedNumerically) {
    fs::path rootDir = QANGPTKManager::componentsRootDirectory();
    auto manifest = [&](const std::string& folder, const nlohmann::json& json) {
        touch(rootDir / folder / "manifest.json", json.dump());
    };
    manifest("ten", {{"id", "ten"}, {"name", "Ten"}, {"version", "10.0"}});
    manifest("three", {{"id", "three"}, {"name", "Three"}, {"version", "3.0"}});
    manifest("noversion", {{"id", "x"}, {"name", "X"}});
    manifest("numeric", {{"id", "n"}, {"name", "N"}, {"version", 3}});
    touch(rootDir / "broken/manifest.json", "{");
    touch(rootDir / "file.json", "{}");

    std::vector<QANGPTKComponent> listed = manager.installedComponents();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].version, "3.0");
    EXPECT_EQ(listed[0].installPath, (rootDir / "three").string());
    EXPECT_EQ(listed[1].version, "10.0");
}

TEST_F(GPTKTest, RemovalChecksTheIdAndAnnouncesEvenWhenNothingWasThere) {
    int changes = 0;
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        QANGPTKComponentsDidChangeNotification,
        [&](const qan::notify::Notification&) { ++changes; });
    QANGPTKError error;
    EXPECT_FALSE(manager.removeComponentWithId("", &error));
    EXPECT_EQ(error.error, (QANError{"QANGPTKErrorDomain", 1006, "组件 id 为空"}));

    fs::path outside = root.path() / "keep";
    touch(outside / "file");
    error = {};
    EXPECT_FALSE(manager.removeComponentWithId("../../../../keep", &error));
    EXPECT_EQ(error.error.code, 1006);
    EXPECT_TRUE(error.underlying.has_value());
    EXPECT_TRUE(fs::exists(outside / "file"));

    EXPECT_TRUE(manager.removeComponentWithId("gptk-9.9-import", nullptr));
    touch(QANGPTKManager::installPathForVersion("3.0") / "manifest.json");
    EXPECT_TRUE(manager.removeComponentWithId("gptk-3.0-import", nullptr));
    EXPECT_FALSE(fs::exists(QANGPTKManager::installPathForVersion("3.0")));
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(changes, 2);
}

}  // namespace
