#include "KestromDialogs/QANClickableLinkConfirmDialog.h"

#include <cmath>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "KestromDialogs/QANClickableTextView.h"
#include "qan/ui/sheet.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace ui_testing = qan::ui::testing;
const QString kLink = QString::fromLatin1(kQANClickableLinkString);

struct Anchor {
    int start;
    int length;
    QString href;
    bool operator==(const Anchor&) const = default;
};

std::vector<Anchor> anchorsOf(const QTextDocument& document) {
    std::vector<Anchor> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor()) {
                anchors.push_back(
                    {fragment.position(), fragment.length(), fragment.charFormat().anchorHref()});
            }
        }
    }
    return anchors;
}

// The middle of the character at `position`, in the view's coordinates.
QPoint pointOf(QANClickableTextView* view, int position) {
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    const QRect before = view->cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = view->cursorRect(cursor);
    return QPoint((before.left() + after.left()) / 2, before.center().y());
}

void moveOver(QANClickableTextView* view, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

class UrlSink : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

TEST(QANClickableTextView, OnlyTheFirstOccurrenceOfANonEmptyLinkIsClickable) {
    struct Case {
        const char* what;
        std::optional<QString> pre, link, suffix;
        QString text;
        std::vector<Anchor> anchors;
    };
    const Case cases[] = {
        {"default suffix",
         "详见",
         "帮助文档",
         QStringLiteral("。"),
         "详见帮助文档。",
         {{2, 4, kLink}}},
        {"link text twice", "点击帮助或", "帮助", "。", "点击帮助或帮助。", {{2, 2, kLink}}},
        {"empty link text", "纯文本", "", "。", "纯文本。", {}},
        {"absent parts", std::nullopt, "链接", std::nullopt, "链接", {{0, 2, kLink}}},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        QTextCursor(&document).insertFragment(
            QANClickableTextView::createAlertAttributedStringWithPreText(c.pre, c.link, c.suffix,
                                                                         kLink));
        EXPECT_EQ(document.toPlainText(), c.text) << c.what;
        EXPECT_EQ(anchorsOf(document), c.anchors) << c.what;
    }
}

TEST(QANClickableAlertParams, NewRecordEndsTheMessageWithAFullStop) {
    const QANClickableAlertParams params;
    EXPECT_EQ(params.suffixText, QStringLiteral("。"));
    EXPECT_FALSE(params.title || params.messageText || params.linkText ||
                 params.confirmButtonTitle || params.cancelButtonTitle);
}

TEST(QANClickableTextView, TheProgramsLinkRunsTheHandlerAndOthersAreOpened) {
    UrlSink sink;
    QDesktopServices::setUrlHandler("https", &sink, "open");
    QANClickableTextView view;
    view.setLinkString(kLink);
    int handled = 0;
    view.setLinkClickHandler([&] { ++handled; });

    view.clickedOnLink(kLink);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(sink.opened.empty());

    view.clickedOnLink("https://help.example/page");
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(sink.opened.size(), 1u);
    EXPECT_EQ(sink.opened[0], QUrl("https://help.example/page"));
    QDesktopServices::unsetUrlHandler("https");
}

class ClickableDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        params.title = "系统版本过低";
        params.messageText = "请升级系统，详见";
        params.linkText = "帮助文档";
        params.linkClickHandler = [this] { ++links; };
        params.confirmHandler = [this] { ++confirms; };
        params.cancelHandler = [this] { ++cancels; };
        dialog = new QANClickableLinkConfirmDialog(params);
        dialog->presentAsSheetOnWindow(&window.widget);
        sheet = qan::ui::attachedSheet(&window.widget);
        ui_testing::processEvents();
    }
    void TearDown() override {
        if (sheet) sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ActiveWindow window;
    QANClickableAlertParams params;
    QPointer<QANClickableLinkConfirmDialog> dialog;
    QPointer<QDialog> sheet;
    int links = 0, confirms = 0, cancels = 0;
};

TEST_F(ClickableDialogTest, TheTextViewTakesTheMessagePlaceUnderTheTitle) {
    ASSERT_TRUE(sheet);
    QANClickableTextView* view = dialog->messageTextView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("请升级系统，详见帮助文档。"));
    EXPECT_EQ(view->width(), 310);
    const double textHeight = view->document()->size().height();
    EXPECT_EQ(view->height(), static_cast<int>(std::ceil(textHeight)) + 4);
    EXPECT_TRUE(view->isReadOnly());

    QWidget* root = dialog->view();
    auto* title = ui_testing::findByText<QLabel>(root, "系统版本过低");
    ASSERT_NE(title, nullptr);
    const int titleBottom = title->mapTo(root, QPoint(0, title->height())).y();
    EXPECT_EQ(view->mapTo(root, QPoint(0, 0)).y() - titleBottom, 12);
    EXPECT_EQ(root->findChildren<QLabel*>().size(), 1) << "the message label is gone";
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("取消"));
}

TEST_F(ClickableDialogTest, ClickingTheLinkRunsOnlyItsHandlerAndKeepsTheDialogOpen) {
    QANClickableTextView* view = dialog->messageTextView();
    const int linkStart = anchorsOf(*view->document()).at(0).start;
    const QPoint onLink = pointOf(view, linkStart + 1);
    const QPoint offLink = pointOf(view, 1);
    EXPECT_TRUE(view->isPointInLinkArea(onLink));
    EXPECT_FALSE(view->isPointInLinkArea(offLink));

    moveOver(view, onLink);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    moveOver(view, offLink);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
    ui_testing::processEvents();
    EXPECT_EQ(links, 1);
    EXPECT_EQ(confirms + cancels, 0);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(ClickableDialogTest, EscapeRunsTheCancelHandler) {
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ui_testing::processEvents();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 0);
    EXPECT_FALSE(sheet && sheet->isVisible());
}

TEST_F(ClickableDialogTest, ConfirmRunsTheConfirmHandler) {
    ui_testing::click(dialog->confirmButton());
    ui_testing::processEvents();
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels + links, 0);
}

TEST(QANClickableLinkConfirmDialogShow, GoesOnTheMainWindowAndAnswersThroughTheParams) {
    ActiveWindow window;
    int cancels = 0;
    QANClickableAlertParams params;
    params.title = "卸载";
    params.cancelButtonTitle = "再想想";
    params.cancelHandler = [&] { ++cancels; };
    QANClickableLinkConfirmDialog::showWithParams(params);
    QDialog* sheet = qan::ui::attachedSheet(&window.widget);
    ASSERT_NE(sheet, nullptr);
    auto* dialog = sheet->findChild<QANClickableLinkConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("再想想"));
    ui_testing::click(dialog->cancelButton());
    EXPECT_EQ(cancels, 1);
}

#include "QANClickableLinkConfirmDialog_test.moc"
