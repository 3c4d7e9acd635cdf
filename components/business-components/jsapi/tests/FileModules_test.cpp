// Modules "file", "directory", "systemFeedback" and "ui" called by a page of qan-backend; the
// folders pages may use and nothing outside them.

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "KestromJSAPI/QANPageFileScope.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "PageModuleTest.h"
#include "UrlRecorder.h"
#include "qan/paths/paths.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

fs::path downloads() { return qan::paths::caches("com.velmora.qanmac") / "Downloads"; }

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class FileModules : public PageModuleTest {
  protected:
    void SetUp() override {
        PageModuleTest::SetUp();
        outside_ = webTestRoot() / "outside";
        fs::remove_all(outside_);
        fs::remove_all(downloads());
        write(outside_ / "secret.txt", "secret");
        write(downloads() / "a.apk", "");
    }
    fs::path outside_;
};

TEST(PageFileScope, OnlyCanonicalPathsInsideTheFoldersCount) {
    const fs::path dl = downloads();
    const fs::path shared = qan::paths::shared();
    fs::create_directories(dl);
    fs::create_directories(shared);
    const fs::path sibling = dl.parent_path() / "Downloads2";
    fs::create_directories(sibling);
    fs::remove(dl / "out");
    fs::create_directory_symlink(sibling, dl / "out");
    const fs::path offline = *QANOfflinePkgManager::getOfflineFileDir();
    using Reach = QANPageFileScope::Reach;
    struct Case {
        std::string path;
        Reach reach;
        bool allowed;
    } const cases[] = {
        {(dl / "a.apk").string(), Reach::Inside, true},
        {"file://" + (dl / "b c.apk").string(), Reach::Inside, true},
        {(shared / "x/y").string(), Reach::Inside, true},
        {(offline / "errorPage.html").string(), Reach::Inside, true},
        {dl.string(), Reach::InsideOrRoot, true},
        {dl.string(), Reach::Inside, false},
        {(dl.string() + "/"), Reach::Inside, false},
        {(sibling / "a.apk").string(), Reach::Inside, false},  // a sibling sharing the prefix
        {(dl / "../Downloads2/a.apk").string(), Reach::Inside, false},
        {(dl / "out/a.apk").string(), Reach::Inside, false},  // a link out of the folder
        {"relative/a.apk", Reach::Inside, false},
        {"", Reach::InsideOrRoot, false},
        {"/etc/passwd", Reach::InsideOrRoot, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QANPageFileScope::resolve(c.path, c.reach).has_value(), c.allowed) << c.path;
    fs::remove(dl / "out");
}

TEST_F(FileModules, ExistsDeleteAndDigestInsideOnly) {
    const std::string apk = (downloads() / "a.apk").string();
    EXPECT_EQ(call("file.Exists", {apk}, "e1").code, 0);
    const PageAnswer missing = call("file.Exists", {(downloads() / "none.apk").string()}, "e2");
    EXPECT_EQ(missing.code, 404);
    EXPECT_EQ(missing.message, "File does not exist");
    EXPECT_EQ(call("file.Exists", {(outside_ / "secret.txt").string()}, "e3").code, 403);

    EXPECT_EQ(call("file.getMd5", {"file://" + apk}, "m1").json(),
              (json{{"md5", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}}));
    EXPECT_EQ(call("file.getMd5", {(downloads() / "none.apk").string()}, "m2").code, -10004);
    EXPECT_EQ(call("file.getMd5", {(outside_ / "secret.txt").string()}, "m3").code, 403);

    write(downloads() / "pack/inner/x.bin", "x");
    EXPECT_EQ(call("file.Delete", {(downloads() / "pack").string()}, "d1").code, 0);
    EXPECT_FALSE(fs::exists(downloads() / "pack")) << "a folder goes with its contents";
    EXPECT_EQ(call("file.Delete", {(outside_ / "secret.txt").string()}, "d2").code, 403);
    EXPECT_EQ(call("file.Delete", {downloads().string()}, "d3").code, 403);
    EXPECT_EQ(
        call("file.Delete", {(downloads() / "../../../outside/secret.txt").string()}, "d4").code,
        403);
    EXPECT_TRUE(fs::exists(outside_ / "secret.txt"));
    EXPECT_TRUE(fs::exists(downloads()));

    post("file.Delete", json::array(), "d5");
    const auto noPath = answersFor("d5", 2);
    ASSERT_EQ(noPath.size(), 2u);
    EXPECT_EQ(noPath[0].code, -10024);
    EXPECT_EQ(noPath[1].code, 403);
}

TEST_F(FileModules, FoldersAreMadeAndShownInsideOnly) {
    const fs::path made = qan::paths::shared() / "packs/a";
    EXPECT_EQ(call("directory.Create", {made.string()}, "c1").code, 0);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(call("directory.Create", {made.string()}, "c2").code, 0) << "an existing folder";
    EXPECT_EQ(call("directory.Create", {(outside_ / "made").string()}, "c3").code, 403);
    EXPECT_FALSE(fs::exists(outside_ / "made"));

    UrlRecorder fileManager(QStringLiteral("file"));
    EXPECT_EQ(call("directory.OpenFilePath", {(downloads() / "a.apk").string()}, "o1").code, 0);
    EXPECT_EQ(fileManager.urls(),
              QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(downloads().string()))});
    EXPECT_EQ(call("directory.OpenFilePath", {(outside_ / "secret.txt").string()}, "o2").code, 403);
    EXPECT_EQ(fileManager.urls().size(), 1);
}

TEST_F(FileModules, TheConfirmationDialog) {
    struct Case {
        json params;
        QString press;  // empty: the dialog must not show
        int64_t code;
        json result;
    } const cases[] = {
        {{"删除", "确定删除？", "删除", "保留"}, QStringLiteral("删除"), 0, {{"confirmed", true}}},
        {{"删除", "确定删除？", "删除", "保留"}, QStringLiteral("保留"), 0, {{"confirmed", false}}},
        {{"提示", "只有一个按钮", "", ""}, QStringLiteral("确认"), 0, {{"confirmed", true}}},
        {{"", "没有标题", "好", "不"}, {}, -1, json()},
    };
    int round = 0;
    for (const auto& c : cases) {
        const std::string id = "dialog-" + std::to_string(++round);
        post("ui.ShowDialog", c.params, id);
        if (!c.press.isEmpty()) {
            QPushButton* button = nullptr;
            QPushButton* other = nullptr;
            for (int i = 0; i < 200 && !button; ++i) {
                spin(20);
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (!top->isVisible()) continue;
                    if (!button) button = ui_testing::findByText<QPushButton>(top, c.press);
                    if (!other)
                        other = ui_testing::findByText<QPushButton>(top, QStringLiteral("取消"));
                }
            }
            ASSERT_NE(button, nullptr) << c.press.toStdString();
            if (c.params[3] == "") {
                EXPECT_TRUE(!other || !other->isVisible()) << "no cancel button";
            }
            ui_testing::click(button);
        }
        const auto answers = answersFor(id);
        ASSERT_EQ(answers.size(), 1u) << round;
        EXPECT_EQ(answers.front().code, c.code) << round;
        if (c.code == 0) {
            EXPECT_EQ(answers.front().json(), c.result) << round;
        } else {
            EXPECT_EQ(answers.front().message, "title 和 message 不能为空");
        }
    }
}

TEST_F(FileModules, AnUploadThatCannotReachTheServiceFails) {
    const PageAnswer upload = call("systemFeedback.UploadDiagnosis", {"打不开游戏"}, "up");
    ASSERT_TRUE(upload.received);
    EXPECT_EQ(upload.code, -1);
}

}  // namespace
