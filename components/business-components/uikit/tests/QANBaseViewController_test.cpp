#include "KestromUIKit/QANBaseViewController.h"

#include <memory>

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include "KestromUIKit/QANBaseCollectionViewItem.h"

namespace {

TEST(QANBaseViewController, PlainViewsOfTheirDefaultSizeBuiltOnFirstUse) {
    struct Case {
        const char* what;
        std::unique_ptr<QANCodeBuiltViewOwner> owner;
        QSize size;
    };
    Case cases[] = {
        {"view controller", std::make_unique<QANBaseViewController>(), {800, 600}},
        {"collection item", std::make_unique<QANBaseCollectionViewItem>(), {200, 150}},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(c.owner->isViewLoaded()) << c.what;
        QWidget* view = c.owner->view();
        ASSERT_NE(view, nullptr) << c.what;
        EXPECT_EQ(view->size(), c.size) << c.what;
        EXPECT_EQ(c.owner->view(), view) << c.what;  // loaded once
    }
}

class TitledController : public QANBaseViewController {
  public:
    int loads = 0;

  protected:
    void loadView() override {
        ++loads;
        auto* root = new QWidget;
        root->resize(320, 240);
        setView(root);
    }
    void viewDidLoad() override { new QLabel(QStringLiteral("设置"), view()); }
};

TEST(QANBaseViewController, SubclassReplacesTheView) {
    TitledController controller;
    QWidget* view = controller.view();
    controller.view();
    EXPECT_EQ(controller.loads, 1);
    EXPECT_EQ(view->size(), QSize(320, 240));
    EXPECT_NE(view->findChild<QLabel*>(), nullptr);
}

TEST(QANBaseViewController, ViewOutlivesTheControllerOnlyInsideAWindow) {
    QWidget window;
    QPointer<QWidget> placed;
    QPointer<QWidget> loose;
    {
        QANBaseViewController inWindow;
        placed = inWindow.view();
        placed->setParent(&window);
        QANBaseViewController alone;
        loose = alone.view();
    }
    EXPECT_FALSE(placed.isNull());
    EXPECT_TRUE(loose.isNull());
}

}  // namespace
