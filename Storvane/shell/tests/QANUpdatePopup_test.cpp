#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneShell/QANUpdatePopupButton.h"
#include "StorvaneShell/QANUpdatePopupManager.h"
#include "StorvaneShell/QANUpdatePopupModel.h"
#include "StorvaneShell/QANUpdatePopupWindowController.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace t = qan::ui::testing;
using Json = nlohmann::json;

TEST(UpdatePopupModel, WhatMakesAnAnnouncement) {
    struct Case {
        const char* name;
        Json config;
        bool valid;
    };
    const Case cases[] = {
        {"title only", {{"popupId", "p1"}, {"title", "新版本"}}, true},
        {"items only", {{"popupId", "p1"}, {"items", Json::array({{{"title", "a"}}})}}, true},
        {"no title and no items", {{"popupId", "p1"}, {"items", Json::array()}}, false},
        {"no id", {{"title", "新版本"}}, false},
        {"id not a string", {{"popupId", 7}, {"title", "新版本"}}, false},
        {"empty map", Json::object(), false},
        {"not a map", Json::array({1, 2}), false},
        {"only non-map items", {{"popupId", "p1"}, {"items", Json::array({1, "x"})}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QANUpdatePopupModel::modelFromDictionary(c.config).has_value(), c.valid)
            << c.name;
    }
}

TEST(UpdatePopupModel, ValuesOfTheWrongTypeCountAsMissing) {
    auto model = QANUpdatePopupModel::modelFromDictionary(
        {{"popupId", "p1"},
         {"title", "新版本"},
         {"knowButtonText", ""},
         {"subtitle", 3},
         {"items", Json::array({{{"title", 5}, {"subtitle", "说明"}}, "skip"})}});
    ASSERT_TRUE(model);
    EXPECT_EQ(model->knowButtonText, "我知道了");
    EXPECT_EQ(model->upgradeButtonText, "立即升级");
    EXPECT_EQ(model->subtitle, "");
    ASSERT_EQ(model->items.size(), 1u);
    EXPECT_EQ(model->items[0].title, "");
    EXPECT_EQ(model->items[0].subtitle, "说明");
}

TEST(UpdatePopupVersions, CompareByNumberPerPart) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"2.1.0.100", "2.1.1", -1},
        {"2.1.0.100", "2.1.0.100", 0},
        {"", "0", 0},
        {"1.a", "1.0", 0},
        {"3", "", 1},
        {"1.2b", "1.2", 0},
        {"99999999999999999999", "1", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QANUpdatePopupManager::compareVersion(c.a, c.b), c.expected)
            << c.a << " vs " << c.b;
        EXPECT_EQ(QANUpdatePopupManager::compareVersion(c.b, c.a), -c.expected)
            << c.b << " vs " << c.a;
    }
}

class UpdatePopupTest : public ::testing::Test {
  protected:
    UpdatePopupTest() {
        host.resize(1000, 700);
        host.move(100, 50);
        host.show();
    }
    ~UpdatePopupTest() override {
        while (QANUpdatePopupWindowController* popup = shownPopup()) popup->closeWindow();
        t::processEvents();
    }

    QANUpdatePopupManager::Environment popupEnvironment() {
        QANUpdatePopupManager::Environment e;
        e.enabled = [this] { return enabled; };
        e.config = [this] { return config; };
        e.store = env.publicStore.get();
        e.currentVersion = [this] { return version; };
        e.hostWindow = [this] { return &host; };
        e.openUpgrade = [this] { ++upgrades; };
        return e;
    }

    static QANUpdatePopupWindowController* shownPopup() {
        return QANUpdatePopupWindowController::alivePopup();
    }

    storvane::testing::StoreTestEnvironment env;
    QMainWindow host;
    bool enabled = true;
    Json config = {{"popupId", "p1"}, {"title", "新版本来了"}, {"targetVersion", "2.1.1"}};
    std::string version = "2.1.0.100";
    int upgrades = 0;
};

TEST_F(UpdatePopupTest, AnOlderStoreIsOfferedTheUpgrade) {
    QANUpdatePopupManager manager(popupEnvironment());
    manager.checkAndShowPopupIfNeeded();
    QANUpdatePopupWindowController* popup = shownPopup();
    ASSERT_NE(popup, nullptr);
    QWidget* window = popup->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(t::findByText<QLabel>(window, "新版本来了"), nullptr);
    auto* upgrade = t::findByText<QANUpdatePopupButton>(window, "立即升级");
    ASSERT_NE(upgrade, nullptr);
    EXPECT_NE(t::findByText<QANUpdatePopupButton>(window, "暂不升级"), nullptr);
    EXPECT_GE(upgrade->width(), 220);
    EXPECT_EQ(upgrade->height(), 36);
    EXPECT_TRUE(env.logs.contains(2, "needsUpgrade=1"));

    t::click(upgrade);
    t::processEvents();
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(shownPopup(), nullptr);
    EXPECT_EQ(manager.popupController(), nullptr);
}

TEST_F(UpdatePopupTest, AnUpToDateStoreOnlyAcknowledges) {
    for (const std::string target : {"2.1.0.100", ""}) {
        SCOPED_TRACE(target);
        config["targetVersion"] = target;
        config["popupId"] = "id-" + target;
        QANUpdatePopupManager manager(popupEnvironment());
        manager.checkAndShowPopupIfNeeded();
        ASSERT_NE(shownPopup(), nullptr);
        QWidget* window = shownPopup()->window();
        EXPECT_EQ(t::findByText<QANUpdatePopupButton>(window, "暂不升级"), nullptr);
        auto* know = t::findByText<QANUpdatePopupButton>(window, "我知道了");
        ASSERT_NE(know, nullptr);
        t::click(know);
        t::processEvents();
        EXPECT_EQ(upgrades, 0);
        EXPECT_EQ(shownPopup(), nullptr);
    }
}

TEST_F(UpdatePopupTest, OncePerRunAndOncePerAnnouncement) {
    {
        QANUpdatePopupManager run(popupEnvironment());
        run.checkAndShowPopupIfNeeded();
        ASSERT_NE(shownPopup(), nullptr);
        t::click(t::findByText<QANUpdatePopupButton>(shownPopup()->window(), "暂不升级"));
        t::processEvents();
        run.checkAndShowPopupIfNeeded();
        EXPECT_EQ(shownPopup(), nullptr);
        EXPECT_TRUE(run.hasShownInThisSession());
    }
    QANUpdatePopupManager nextRun(popupEnvironment());
    nextRun.checkAndShowPopupIfNeeded();
    EXPECT_EQ(shownPopup(), nullptr);
    EXPECT_TRUE(env.logs.contains(2, "popupId=p1 已展示过，跳过"));

    config["popupId"] = "p2";
    QANUpdatePopupManager afterThat(popupEnvironment());
    afterThat.checkAndShowPopupIfNeeded();
    EXPECT_NE(shownPopup(), nullptr);
}

TEST_F(UpdatePopupTest, NothingWhenSwitchedOffOrUnusable) {
    enabled = false;
    QANUpdatePopupManager off(popupEnvironment());
    off.checkAndShowPopupIfNeeded();
    EXPECT_TRUE(env.logs.contains(2, "更新弹窗开关关闭，跳过"));

    enabled = true;
    config = {{"popupId", "p1"}, {"items", Json::array()}};
    QANUpdatePopupManager unusable(popupEnvironment());
    unusable.checkAndShowPopupIfNeeded();
    EXPECT_TRUE(env.logs.contains(2, "更新弹窗配置为空或非法，跳过"));
    EXPECT_EQ(shownPopup(), nullptr);
    EXPECT_FALSE(unusable.hasPopupBeenShown("p1"));
}

TEST_F(UpdatePopupTest, TheWindowFitsItsContentAndSitsOnTheHost) {
    QANUpdatePopupModel small =
        *QANUpdatePopupModel::modelFromDictionary({{"popupId", "s"}, {"title", "短"}});
    QANUpdatePopupWindowController tiny(small, false);
    EXPECT_EQ(tiny.window()->width(), 400);
    EXPECT_GE(tiny.window()->height(), 160);

    Json items = Json::array();
    for (int i = 0; i < 4; ++i)
        items.push_back(
            {{"title", "功能 " + std::to_string(i)}, {"subtitle", "一段较长的说明文字"}});
    QANUpdatePopupModel rich = *QANUpdatePopupModel::modelFromDictionary(
        {{"popupId", "r"}, {"title", "新版本"}, {"subtitle", "更快更稳"}, {"items", items}});
    auto* controller = new QANUpdatePopupWindowController(rich, true);
    EXPECT_GT(controller->window()->height(), tiny.window()->height() + 4 * 42);
    EXPECT_EQ(controller->window()->findChildren<QWidget*>("itemRow").size(), 4);

    controller->showPopupAttachedToWindow(&host);
    const QPoint popupCentre = controller->window()->geometry().center();
    EXPECT_LE((popupCentre - host.frameGeometry().center()).manhattanLength(), 2);

    // A second popup while this one shows only brings this one forward.
    QANUpdatePopupWindowController second(small, false);
    second.showPopupAttachedToWindow(&host);
    EXPECT_EQ(QANUpdatePopupWindowController::alivePopup(), controller);
    EXPECT_FALSE(second.window()->isVisible());
    t::click(t::findByText<QANUpdatePopupButton>(controller->window(), "暂不升级"));
    t::processEvents();
    EXPECT_EQ(QANUpdatePopupWindowController::alivePopup(), nullptr);
}

TEST_F(UpdatePopupTest, TheMainButtonShowsItsHoverColour) {
    QANUpdatePopupButton button("立即升级");
    button.setNormalBackgroundColor(Qt::blue);
    button.setHoverBackgroundColor(Qt::red);
    EXPECT_EQ(button.currentBackgroundColor(), QColor(Qt::blue));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.currentBackgroundColor(), QColor(Qt::red));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.currentBackgroundColor(), QColor(Qt::blue));
}

}  // namespace
