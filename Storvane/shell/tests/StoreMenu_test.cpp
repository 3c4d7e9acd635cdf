#include "StorvaneShell/StoreMenu.h"

#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneEngine/QANSocketDataSender.h"
#include "StorvanePackages/QANApkPackage.h"
#include "qan/ui/alert.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using storvane::testing::ShellFixture;

struct Item {
    std::string title;
    std::string shortcut;
    bool operator==(const Item&) const = default;
};

std::vector<Item> itemsOf(QMenu* menu) {
    std::vector<Item> items;
    for (QAction* action : menu->actions()) {
        items.push_back(action->isSeparator() ? Item{"-", ""}
                                              : Item{action->text().toStdString(),
                                                     action->shortcut().toString().toStdString()});
    }
    return items;
}

std::vector<std::string> barTitles(QMenuBar* bar) {
    std::vector<std::string> titles;
    for (QAction* action : bar->actions()) titles.push_back(action->text().toStdString());
    return titles;
}

QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

class MenuTest : public ShellFixture {
  protected:
    ~MenuTest() override { QANSocketDataSender::setTransport({}); }

    QMenuBar* buildMenus() {
        QtStoreShell& s = makeShell();
        s.setupMainUI();
        return s.window()->menuBar();
    }
    QMenu* menuAt(int index) { return shell->window()->menuBar()->actions().at(index)->menu(); }

    // Answers the next retention prompt with `button`.
    static void answerPromptWith(const QString& button) {
        t::whenModalShown(
            [button](QWidget* dialog) { t::click(t::findByText<QPushButton>(dialog, button)); });
    }
};

TEST_F(MenuTest, MenusInTheirOrderWithTheirShortcuts) {
    QMenuBar* bar = buildMenus();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(barTitles(bar), (std::vector<std::string>{"Qandor", "窗口", "帮助"}));
    EXPECT_EQ(itemsOf(menuAt(0)), (std::vector<Item>{{"关于Qandor", ""},
                                                     {"-", ""},
                                                     {"设置", ""},
                                                     {"检查更新", ""},
                                                     {"-", ""},
                                                     {"卸载全部", ""},
                                                     {"-", ""},
                                                     {"退出Qandor", "Ctrl+Q"},
                                                     {"退出Qandor移动应用引擎", ""},
                                                     {"退出QandorPC应用引擎", ""}}));
    EXPECT_EQ(itemsOf(menuAt(1)), (std::vector<Item>{{"关闭", "Ctrl+W"},
                                                     {"最小化", "Ctrl+M"},
                                                     {"缩放", ""},
                                                     {"-", ""},
                                                     {"进入全屏幕", "Meta+Ctrl+F"},
                                                     {"-", ""},
                                                     {"前置全部窗口", ""}}));
    // Release builds: only the diagnostic logs.
    EXPECT_EQ(itemsOf(menuAt(2)),
              (std::vector<Item>{{"诊断日志打包", ""}, {"日志上传（当天）", ""}}));
}

TEST_F(MenuTest, OtherBuildsAddTheDebugPanelAndTheInstalledApps) {
    InstallApkInfo app;
    app.pkgName = "com.example.game";
    app.name = "示例游戏";
    QANApkPackage::shared().updateApkInfo(app);

    QMenuBar bar;
    StoreMenu menu(makeShell());
    menu.setupHelpMenuItem(bar, /*release=*/false);
    QMenu* help = bar.actions().at(0)->menu();
    ASSERT_EQ(help->actions().size(), 5);
    EXPECT_EQ(help->actions()[0]->text(), "打开调试面板");
    EXPECT_EQ(help->actions()[0]->shortcut().toString(), "Ctrl+D");
    QMenu* installed = help->actions()[1]->menu();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(help->actions()[1]->text(), "已安装app");
    EXPECT_EQ(itemsOf(installed), (std::vector<Item>{{"示例游戏", ""}}));
    EXPECT_TRUE(help->actions()[2]->isSeparator());
    QANApkPackage::shared().reset();
}

TEST_F(MenuTest, TheWindowMenuDrivesTheMainWindow) {
    buildMenus();
    MainWindow* window = shell->window();
    actionTitled(menuAt(1), "进入全屏幕")->trigger();
    EXPECT_TRUE(window->isFullScreen());
    actionTitled(menuAt(1), "进入全屏幕")->trigger();
    actionTitled(menuAt(1), "最小化")->trigger();
    EXPECT_TRUE(window->isMinimized());
    actionTitled(menuAt(1), "前置全部窗口")->trigger();
    EXPECT_TRUE(window->isShownOnScreen());
    actionTitled(menuAt(1), "关闭")->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(exits.empty());
}

TEST_F(MenuTest, QuitWithNothingInstallingQuitsBothEnginesAndTheStoreAtOnce) {
    buildMenus();
    actionTitled(menuAt(0), "退出Qandor")->trigger();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(env.logs.contains(2, "quitQAN"));
    EXPECT_TRUE(env.logs.contains(2, "quitWine"));
    EXPECT_TRUE(env.logs.contains(2, "立即直接退出"));
    EXPECT_TRUE(env.logs.contains(2, "[TerminateOrigin] caller=菜单 quitQAN"));
}

TEST_F(MenuTest, QuitDuringAnInstallAsksOnce) {
    setDownloading(true);
    buildMenus();
    answerPromptWith("取消");
    actionTitled(menuAt(0), "退出Qandor")->trigger();
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(env.logs.contains(2, "用户取消退出(左上角)，继续运行应用"));
    EXPECT_FALSE(env.logs.contains(2, "quitWine"));

    answerPromptWith("确定退出");
    actionTitled(menuAt(0), "退出Qandor")->trigger();
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(env.logs.contains(2, "quitWine"));
}

TEST_F(MenuTest, QuittingOneEngineKeepsTheStore) {
    buildMenus();
    actionTitled(menuAt(0), "退出Qandor移动应用引擎")->trigger();
    EXPECT_TRUE(env.logs.contains(2, "quitQANEngine"));
    EXPECT_FALSE(env.logs.contains(2, "quitQANWine"));
    EXPECT_TRUE(exits.empty());
}

TEST_F(MenuTest, DiagnosticLogsAskTheOtherProgramsToFlushFirst) {
    std::vector<std::string> sent;
    QANSocketDataSender::setTransport([&](const std::string& action, const nlohmann::json& info,
                                          const std::optional<std::string>& to) {
        sent.push_back(action + (to ? "->" + *to : " broadcast") + " " + info.dump());
        return true;
    });
    StoreMenu::flushLog();
    EXPECT_EQ(sent, std::vector<std::string>{"flushLog broadcast {}"});
}

}  // namespace
