#include "KestromWindows/QANLoginWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "CentreOnScreen.h"
#include "KestromUIKit/QANWindowDragView.h"
#include "qan/ui/colors.h"

namespace {

QPainterPath roundedOutline(const QRect& rect) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), QANLoginWindow::kCornerRadius, QANLoginWindow::kCornerRadius);
    return path;
}

QPalette lightPalette() {
    using qan::ui::Appearance;
    using qan::ui::SystemColor;
    QPalette palette;
    palette.setColor(QPalette::Window,
                     qan::ui::systemColor(SystemColor::WindowBackground, Appearance::Light));
    palette.setColor(QPalette::WindowText,
                     qan::ui::systemColor(SystemColor::Label, Appearance::Light));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, qan::ui::systemColor(SystemColor::Label, Appearance::Light));
    return palette;
}

}  // namespace

QANLoginWindow::QANLoginWindow(LoginWebViewCache& cache)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), cache_(cache) {
    resize(kContentWidth, kContentHeight);
    setupWindow();
}

QANLoginWindow::~QANLoginWindow() { removeUI(); }

void QANLoginWindow::setupWindow() {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setPalette(lightPalette());
    kestrom::windows::centreOnScreen(this);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setCursor(Qt::PointingHandCursor);
    close->setGeometry(kCloseButtonInset, kCloseButtonInset, kCloseButtonSize, kCloseButtonSize);
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: #FF5F57; border: none; "
                       "border-radius: 6px; }"
                       "QPushButton:pressed { background: #BF4942; }"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    closeButton_ = close;
}

void QANLoginWindow::setupUI() {
    removeUI();
    webView_ = cache_.getWebView();
    webView_->setParent(this);
    webView_->show();
    auto* strip = new QANWindowDragView(this);
    strip->show();
    dragView_ = strip;
    layoutChildren();
}

void QANLoginWindow::removeUI() {
    if (webView_ && webView_->parentWidget() == this) {
        webView_->hide();
        webView_->setParent(nullptr);
    }
    webView_ = nullptr;
    delete dragView_.data();
    dragView_ = nullptr;
}

void QANLoginWindow::windowWillShow() { setupUI(); }

void QANLoginWindow::windowWillClose() {
    if (!cache_.isLogin() && webView_) webView_->reloadWithSource("preload");
}

void QANLoginWindow::windowDidClose() {
    removeUI();
    if (cache_.isLogin()) cache_.recycleWebView();
}

QUrl QANLoginWindow::defalutWebViewUrl() const { return cache_.defalutWebViewUrl(); }

void QANLoginWindow::closeEvent(QCloseEvent* event) {
    emit willClose();
    event->accept();
}

void QANLoginWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedOutline(rect()), palette().color(QPalette::Window));
}

void QANLoginWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask clips the page (a native surface that ignores our painting) to the corners.
    setMask(QRegion(roundedOutline(rect()).toFillPolygon().toPolygon()));
    layoutChildren();
}

void QANLoginWindow::layoutChildren() {
    if (webView_) webView_->setGeometry(rect());
    if (dragView_) {
        dragView_->setGeometry(0, 0, width(), kDragStripHeight);
        dragView_->raise();
    }
    closeButton_->raise();
}
