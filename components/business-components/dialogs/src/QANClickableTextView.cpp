#include "KestromDialogs/QANClickableTextView.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "LinkedText.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"

namespace {
constexpr double kFontSize = 14;
}

QANClickableTextView::QANClickableTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit{background:transparent;}"));
    document()->setDocumentMargin(0);
}

QTextDocumentFragment QANClickableTextView::createAlertAttributedStringWithPreText(
    const std::optional<QString>& preText, const std::optional<QString>& linkText,
    const std::optional<QString>& suffixText, const QString& linkName) {
    const QString joined =
        preText.value_or(QString()) + linkText.value_or(QString()) + suffixText.value_or(QString());

    QTextCharFormat plain;
    plain.setFont(qan::ui::systemFont(kFontSize));
    plain.setForeground(qan::ui::systemColor(qan::ui::SystemColor::Label));

    QTextCharFormat link = plain;
    link.setForeground(qan::ui::systemColor(qan::ui::SystemColor::Link));
    return kestrom::dialogs::linkedText(joined, linkText.value_or(QString()), plain, link,
                                        linkName);
}

void QANClickableTextView::fitToWidth(int width) {
    document()->setTextWidth(width);
    const double height = document()->documentLayout()->documentSize().height();
    setFixedSize(width, static_cast<int>(std::ceil(height)) + 4);
}

bool QANClickableTextView::isPointInLinkArea(const QPoint& point) const {
    return !anchorAt(point).isEmpty();
}

void QANClickableTextView::clickedOnLink(const QString& link) {
    if (link == linkString_) {
        if (linkClickHandler_) linkClickHandler_();
        return;
    }
    QDesktopServices::openUrl(QUrl(link));
}

void QANClickableTextView::mouseMoveEvent(QMouseEvent* event) {
    // After the base class, which would set its own text cursor shape.
    QTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(isPointInLinkArea(event->position().toPoint()) ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
}

void QANClickableTextView::mousePressEvent(QMouseEvent* event) {
    pressedLink_ =
        event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void QANClickableTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    const QString pressed = std::exchange(pressedLink_, QString());
    if (event->button() == Qt::LeftButton && !pressed.isEmpty() &&
        anchorAt(event->position().toPoint()) == pressed) {
        clickedOnLink(pressed);
    }
}

void QANClickableTextView::leaveEvent(QEvent* event) {
    viewport()->setCursor(Qt::ArrowCursor);
    QTextEdit::leaveEvent(event);
}
