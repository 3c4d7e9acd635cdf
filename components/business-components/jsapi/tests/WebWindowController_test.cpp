// Windows built from a page's request: place and size in the design's coordinates, styles,
// limits, the frameless child window and the white list.

#include <QCoreApplication>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "KestromJSAPI/QANScreenGeometry.h"
#include "KestromJSAPI/QANWebWindowController.h"
#include "KestromWebView/QANWebViewManager.h"
#include "PageModuleTest.h"
#include "qan/ui/testing/harness.h"

namespace {

using Controller = QANWebWindowController;

JSWebViewObject request(const nlohmann::json& json) {
    return *QANBaseModel::modelWithJSON<JSWebViewObject>(json);
}

// A shown parent window at a design frame.
struct Parent {
    explicit Parent(QRectF frame) {
        window.setGeometry(QANScreenGeometry::fromDesign(frame));
        window.show();
        qan::ui::testing::processEvents();
    }
    QWidget window;
};

QRectF contentFrame(const Controller& controller) {
    return QANScreenGeometry::toDesign(controller.window()->geometry());
}

class WebWindowController : public PageModuleTest {
  protected:
    // The controller of a new window for `json`, owned by its window.
    Controller* open(const nlohmann::json& json, QWidget* parent = nullptr) {
        auto* controller = new Controller(request(json), parent);
        windows_.emplace_back(controller->window());
        return controller;
    }
    void TearDown() override {
        for (auto& window : windows_) delete window.data();
        PageModuleTest::TearDown();
    }
    std::vector<QPointer<QWidget>> windows_;
};

TEST_F(WebWindowController, PlaceAndSize) {
    const QRectF visible = QANScreenGeometry::mainScreenVisibleFrame();
    Parent parent(QRectF(200, 300, 1000, 800));
    struct Case {
        const char* what;
        nlohmann::json json;
        bool withParent;
        QRectF expected;
    } const cases[] = {
        {"nothing given", nlohmann::json::object(), false, {100, 100, 800, 600}},
        {"x and top edge",
         {{"x", 40}, {"y", 900}, {"width", 300}, {"height", 200}},
         false,
         {40, 700, 300, 200}},
        {"centred on the opener without one",
         {{"show_position", 1}, {"x", 40}, {"y", 900}},
         false,
         {40, 300, 800, 600}},
        {"centred on the opener",
         {{"show_position", 1}, {"width", 400}, {"height", 200}},
         true,
         {500, 600, 400, 200}},
        {"centred on the main screen",
         {{"show_position", 2}, {"width", 400}, {"height", 200}},
         false,
         {visible.x() + (visible.width() - 400) / 2, visible.y() + (visible.height() - 200) / 2,
          400, 200}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Controller::contentFrameForObject(request(c.json),
                                                    c.withParent ? &parent.window : nullptr),
                  c.expected)
            << c.what;
    }
    Controller* controller = open(nlohmann::json::object());
    EXPECT_EQ(contentFrame(*controller), QRectF(100, 100, 800, 600));
}

TEST_F(WebWindowController, Styles) {
    struct Case {
        const char* what;
        nlohmann::json json;
        uint32_t mask;
        bool buttonsHidden;
        QString title;
    } const cases[] = {
        {"full-size content",
         {{"show_style", 1}, {"resizable", true}, {"display_name", "活动"}},
         Controller::Titled | Controller::Closable | Controller::Resizable,
         true,
         {}},
        {"plain window",
         {{"show_style", 0}, {"resizable", false}, {"display_name", "活动"}},
         Controller::Titled | Controller::Closable | Controller::Miniaturizable,
         false,
         QStringLiteral("活动")},
        {"frameless",
         {{"show_style", 0}, {"frameless", true}, {"resizable", false}, {"display_name", "活动"}},
         Controller::Borderless,
         true,
         QStringLiteral("活动")},
        {"other style", {{"show_style", 7}, {"resizable", false}}, Controller::Closable, true, {}},
    };
    for (const auto& c : cases) {
        Controller* controller = open(c.json);
        EXPECT_EQ(controller->styleMask(), c.mask) << c.what;
        EXPECT_EQ(controller->miniaturizeButtonHidden(), c.buttonsHidden) << c.what;
        EXPECT_EQ(controller->window()->windowTitle(), c.title) << c.what;
        const Qt::WindowFlags flags = controller->window()->windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), !(c.mask & Controller::Titled))
            << c.what;
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), !c.buttonsHidden) << c.what;
    }
    EXPECT_EQ(Controller::styleMaskForWindowFeatures(std::nullopt), 15u);
    EXPECT_EQ(Controller::styleMaskForWindowFeatures(true), 15u);
    EXPECT_EQ(Controller::styleMaskForWindowFeatures(false), 7u);
}

TEST_F(WebWindowController, LimitsAndFixedSize) {
    Controller* limited = open({{"min_width", 300}, {"min_height", 200}, {"max_width", 900}});
    EXPECT_EQ(limited->window()->minimumSize(), QSize(300, 200));
    EXPECT_EQ(limited->window()->maximumWidth(), 900);
    EXPECT_EQ(limited->window()->maximumHeight(), QWIDGETSIZE_MAX);
    Controller* fixed = open({{"resizable", false}, {"width", 320}, {"height", 240}});
    EXPECT_EQ(fixed->window()->minimumSize(), QSize(320, 240));
    EXPECT_EQ(fixed->window()->maximumSize(), QSize(320, 240));
}

TEST_F(WebWindowController, AFramelessWindowMovesWithItsOpener) {
    Parent parent(QRectF(200, 300, 1000, 800));
    Controller* child = open({{"frameless", true}, {"show_position", 1}}, &parent.window);
    child->showWindow();
    EXPECT_EQ(child->attachedParent(), &parent.window);
    EXPECT_TRUE(child->window()->windowTitle().isEmpty());
    const QPoint before = child->window()->pos();
    parent.window.move(parent.window.pos() + QPoint(30, -20));
    qan::ui::testing::processEvents();
    EXPECT_EQ(child->window()->pos(), before + QPoint(30, -20));
    child->detachFromParent();
    parent.window.move(parent.window.pos() + QPoint(50, 0));
    qan::ui::testing::processEvents();
    EXPECT_EQ(child->window()->pos(), before + QPoint(30, -20));
}

TEST_F(WebWindowController, TheWindowLoadsOnlyWhiteListedPages) {
    Controller* trusted = open({{"url", server_.url("/web/bridge.html").toString().toStdString()},
                                {"win_id", "trusted-window"},
                                {"process", "appstore"},
                                {"source_entry", "test"}});
    trusted->showWindow();
    ASSERT_TRUE(waitForLoad(*trusted->qanWebView(), [] {}));
    EXPECT_EQ(trusted->webView()->url(), server_.url("/web/bridge.html"));
    EXPECT_EQ(QANWebViewManager::sharedManager().webViewForWindowId("trusted-window"),
              trusted->qanWebView());
    EXPECT_EQ(trusted->qanWebView()->config().processName, "appstore");

    Controller* outside =
        open({{"url", server_.otherOriginUrl("/web/bridge.html").toString().toStdString()},
              {"win_id", "outside-window"}});
    outside->showWindow();
    spin(500);
    EXPECT_TRUE(outside->window()->isVisible()) << "the window opens";
    EXPECT_TRUE(outside->webView()->url().isEmpty()) << "but loads nothing";

    // Without a window id one is made up.
    Controller* anonymous = open(nlohmann::json::object());
    EXPECT_EQ(anonymous->qanWebView()->config().windowId.size(), 36u);

    // The user closing the window frees it and its view.
    QPointer<QANWKWebView> view(trusted->qanWebView());
    trusted->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(QANWebViewManager::sharedManager().webViewForWindowId("trusted-window"), nullptr);
}

}  // namespace
