// A page served by qan-backend asks the user through panels and file inputs, opens windows and
// closes itself; the view answers through window-modal dialogs and the desktop.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "KestromWebView/QANWKWebViewUIDelegate.h"
#include "KestromWebView/QANWebFileTypes.h"
#include "UrlRecorder.h"
#include "WebTestSupport.h"
#include "qan/ui/alert.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

using Strings = std::vector<std::string>;

class WebViewPanels : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        trustLoopback(server_.hostPort());
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Qandor"));
        view_ = makeView("panels");
        view_->show();
        ASSERT_TRUE(loadAndWait(*view_, server_.url("/web/ui/panels.html")));
    }
    void TearDown() override {
        view_.reset();
        resetWebSettings();
    }

    QVariantList results(int count) {
        return evalUntil(*view_,
                         QStringLiteral("window.results.length >= %1 && window.results").arg(count))
            .toList();
    }
    // The centre of a page element in the inner web view's coordinates.
    QPoint centreOf(const QString& id) {
        const QVariantList box =
            eval(*view_, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                        ".getBoundingClientRect();return [r.left+r.width/2,"
                                        "r.top+r.height/2];})()")
                             .arg(id))
                .toList();
        return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
    }

    // A user's click on a page element: the pointer moves there, presses and lets go. The
    // page may still be settling its input handling after the load, so the click is made again
    // until the page has seen the press.
    void clickOn(const QString& id, Qt::MouseButton button = Qt::LeftButton) {
        clickAt(centreOf(id), button);
    }
    void clickAt(QPoint at, Qt::MouseButton button) {
        QWidget* surface = view_->wkWebView()->focusProxy();
        eval(*view_, QStringLiteral("window.pressed = false; document.addEventListener("
                                    "'mousedown', function () { window.pressed = true; },"
                                    " {once: true});"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTest::mouseMove(surface, at);
            spin(50);
            QTest::mousePress(surface, button, {}, at);
            spin(50);
            QTest::mouseRelease(surface, button, {}, at);
            if (evalUntil(*view_, QStringLiteral("window.pressed"), 1000).toBool()) return;
        }
        ADD_FAILURE() << "the page never saw the press";
    }

    WebTestServer server_;
    std::unique_ptr<QANWKWebView> view_;
};

TEST_F(WebViewPanels, PanelsAreWindowModalAlertsNamedAfterTheApplication) {
    struct Case {
        QString script;
        QString button;
        QString typed;  // into the prompt's field, when set
        QVariant expected;
    };
    const Case cases[] = {
        {QStringLiteral("doAlert('你好')"),
         QStringLiteral("确定"),
         {},
         QStringLiteral("alert-closed")},
        {QStringLiteral("doConfirm('删除？')"), QStringLiteral("确定"), {}, true},
        {QStringLiteral("doConfirm('删除？')"), QStringLiteral("取消"), {}, false},
        {QStringLiteral("doPrompt('名字', '旧名')"), QStringLiteral("确定"), QStringLiteral("新名"),
         QStringLiteral("新名")},
        {QStringLiteral("doPrompt('名字', '旧名')"), QStringLiteral("取消"), QStringLiteral("新名"),
         QVariant()},
    };
    int answered = 0;
    for (const Case& c : cases) {
        QString message, defaultText;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget* parent = nullptr;
        ui_testing::whenModalShown([&](QWidget* dialog) {
            auto* alert = qobject_cast<qan::ui::Alert*>(dialog);
            ASSERT_NE(alert, nullptr);
            message = alert->messageText();
            modality = alert->windowModality();
            parent = alert->parentWidget();
            if (auto* field = alert->findChild<QLineEdit*>(
                    QString::fromLatin1(QANWKWebViewUIDelegate::kPromptFieldObjectName))) {
                defaultText = field->text();
                EXPECT_EQ(field->size(), QSize(200, 24));
                field->setText(c.typed);
            }
            ui_testing::click(ui_testing::findByText<QPushButton>(alert, c.button));
        });
        eval(*view_, c.script);
        const QVariantList all = results(++answered);
        ASSERT_EQ(all.size(), answered) << c.script.toStdString();
        EXPECT_EQ(all.back(), c.expected) << c.script.toStdString();
        EXPECT_EQ(message, QStringLiteral("Qandor"));
        EXPECT_EQ(modality, Qt::WindowModal);
        EXPECT_EQ(parent, view_.get());
        if (c.script.startsWith(QLatin1String("doPrompt"))) {
            EXPECT_EQ(defaultText, QStringLiteral("旧名"));
        }
    }
}

TEST(WebFileTypes, AcceptListsBecomeExtensionsAndContentTypes) {
    const Strings images = {"bmp", "gif", "jpg",  "jpeg", "jpg",  "jpeg",
                            "png", "svg", "tiff", "tif",  "webp", "ico"};
    struct Case {
        QStringList accepted;
        Strings extensions;
    } const cases[] = {
        {{QStringLiteral("image/*")}, images},
        {{QStringLiteral(".PNG")}, {"PNG"}},
        // Extensions win over MIME types named beside them.
        {{QStringLiteral("image/png"), QStringLiteral(".zip")}, {"zip"}},
        {{QStringLiteral("text/html"), QStringLiteral("video/quicktime")}, {"html", "htm", "mov"}},
        {{QStringLiteral("application/x-unknown")}, {}},
        {{QStringLiteral("*/")}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Strings got = QANWebFileTypes::getAllowedFileTypesFromParameters(c.accepted);
        Strings want = c.extensions;
        // Rows of a wildcard come in no particular order.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.accepted.join(',').toStdString();
    }
    EXPECT_EQ(QANWebFileTypes::utTypeForFileExtension(".PNG"), "image/png");
    EXPECT_EQ(QANWebFileTypes::utTypeForFileExtension("jpeg"), "image/jpeg");
    EXPECT_EQ(QANWebFileTypes::utTypeForFileExtension("qan-no-such-type"), std::nullopt);
    EXPECT_EQ(QANWebFileTypes::utTypeForFileExtension(""), std::nullopt);
}

TEST_F(WebViewPanels, AFileInputOffersOnlyItsTypesAndHandsTheChoiceToThePage) {
    const std::filesystem::path folder = webTestRoot() / "chooser";
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.png", "b.JPG", "c.txt"}) {
        std::ofstream(folder / name) << name;
    }
    QString filter;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    Qt::WindowModality modality = Qt::NonModal;
    bool answered = false;
    ui_testing::whenModalShown([&](QWidget* dialog) {
        answered = true;
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        filter = chooser->nameFilters().join(';');
        mode = chooser->fileMode();
        modality = chooser->windowModality();
        chooser->selectFile(QString::fromStdString((folder / "a.png").string()));
        static_cast<QDialog*>(chooser)->accept();
    });
    // A real click: the engine opens a chooser only for a user's gesture.
    clickOn("images");
    // The page is asked only once the chooser has been answered: a script running in the page
    // while the chooser is open can make the engine drop its answer.
    for (int i = 0; i < 500 && !answered; ++i) spin(20);
    ASSERT_TRUE(answered) << "no file chooser within 10 s";
    spin(100);
    const QVariantList chosen =
        evalUntil(*view_,
                  QStringLiteral("window.chosen('images').length && window.chosen('images')"))
            .toList();
    EXPECT_EQ(chosen, QVariantList{QStringLiteral("a.png")});
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(filter.contains(QLatin1String("*.png"))) << filter.toStdString();
    EXPECT_TRUE(filter.contains(QLatin1String("*.jpg"))) << filter.toStdString();
    EXPECT_FALSE(filter.contains(QLatin1String("*.txt"))) << filter.toStdString();

    // A cancelled chooser hands nothing over.
    ui_testing::whenModalShown([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    clickOn("pngs");
    spin(500);
    EXPECT_EQ(eval(*view_, QStringLiteral("window.chosen('pngs').length")).toInt(), 0);
}

TEST_F(WebViewPanels, TheContextMenuHasNoBackForwardOrReload) {
    QMenu* shown = nullptr;
    clickAt(QPoint(300, 300), Qt::RightButton);
    for (int i = 0; i < 200 && !shown; ++i) {
        spin(20);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) shown = menu;
    }
    ASSERT_NE(shown, nullptr) << "no context menu within 4 s";
    QWebEnginePage* page = view_->page();
    for (auto action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload})
        EXPECT_FALSE(shown->actions().contains(page->action(action)));
    shown->close();

    // A view shown in no window offers no menu at all.
    view_->hide();
    EXPECT_EQ(view_->uiDelegate()->contextMenu(), nullptr);
}

TEST_F(WebViewPanels, WindowsPagesAskForGoToTheBrowserAndNoViewIsMade) {
    UrlRecorder https(QStringLiteral("https"));
    UrlRecorder http(QStringLiteral("http"));
    UrlRecorder ftp(QStringLiteral("ftp"));
    const auto viewsBefore = QApplication::allWidgets().size();
    const QString loopback = server_.url("/web/ui/panels.html?other").toString();
    eval(*view_, QStringLiteral("openWindow('https://example.com/app'); openWindow('%1');"
                                "openWindow('ftp://example.com/x');")
                     .arg(loopback));
    EXPECT_EQ(results(3).size(), 3);
    spin(300);
    EXPECT_EQ(https.urls(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/app"))});
    EXPECT_EQ(http.urls(), QList<QUrl>{QUrl(loopback)});
    EXPECT_TRUE(ftp.urls().isEmpty());
    EXPECT_EQ(QApplication::allWidgets().size(), viewsBefore) << "no window or view was made";
}

TEST_F(WebViewPanels, APageClosingItselfClosesItsWindow) {
    ASSERT_TRUE(view_->isVisible());
    eval(*view_, QStringLiteral("closeSelf()"));
    for (int i = 0; i < 200 && view_->isVisible(); ++i) spin(20);
    EXPECT_FALSE(view_->isVisible());
}

}  // namespace
