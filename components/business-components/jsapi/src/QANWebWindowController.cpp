#include "KestromJSAPI/QANWebWindowController.h"

#include <QEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "JSAPILog.h"
#include "KestromJSAPI/QANScreenGeometry.h"
#include "KestromWebView/QANWKWebView.h"
#include "qan/ui/colors.h"

namespace {

constexpr const char* kTag = "QANWebWindowController";
// The background of a framed plain window.
const QColor kPlainWindowBackground(18, 18, 20);

void fillBackground(QWidget* window, const QColor& color) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(color.alpha() == 255);
}

}  // namespace

uint32_t QANWebWindowController::styleMaskForWindowFeatures(std::optional<bool> allowsResizing) {
    const uint32_t mask = Titled | Closable | Miniaturizable;
    return allowsResizing.value_or(true) ? mask | Resizable : mask;
}

QRectF QANWebWindowController::contentFrameForObject(const JSWebViewObject& object,
                                                     QWidget* parentWindow) {
    const double w = object.width.value_or(kDefaultWidth);
    const double h = object.height.value_or(kDefaultHeight);
    if (parentWindow && object.showPosition == 1) {
        const QRectF parent = QANScreenGeometry::toDesign(parentWindow->frameGeometry());
        return {parent.x() + (parent.width() - w) * 0.5, parent.y() + (parent.height() - h) * 0.5,
                w, h};
    }
    if (object.showPosition == 2) {
        const QRectF visible = QANScreenGeometry::mainScreenVisibleFrame();
        return {visible.x() + (visible.width() - w) * 0.5,
                visible.y() + (visible.height() - h) * 0.5, w, h};
    }
    const double x = object.x.value_or(kDefaultEdge);
    const double y = object.y ? *object.y - h : kDefaultEdge;
    return {x, y, w, h};
}

QANWebWindowController::QANWebWindowController(const JSWebViewObject& object,
                                               QWidget* parentWindow) {
    const QRectF frame = contentFrameForObject(object, parentWindow);
    const bool attached = object.showStyle == 0 && object.frameless && parentWindow;
    window_ = new QWidget(attached ? parentWindow : nullptr, Qt::Window);
    window_->setObjectName(QString::fromLatin1(kWindowObjectName));
    window_->setAttribute(Qt::WA_DeleteOnClose);
    setParent(window_);
    configureWindowAppearance(window_, object, parentWindow);
    window_->setGeometry(QANScreenGeometry::fromDesign(frame));
    applySizeLimits(object);

    QANWKWebViewConfig config =
        QANWKWebViewConfig::initWithProcess(object.process.value_or(""), object.winId.value_or(""));
    qanWebView_ = QANWKWebView::create(config);
    qanWebView_->setBackgroundColor(qan::ui::systemColor(qan::ui::SystemColor::WindowBackground));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(qanWebView_);

    const QUrl url(QString::fromStdString(object.url.value_or("")));
    if (object.url && !object.url->empty() && url.isValid() && !url.scheme().isEmpty())
        qanWebView_->loadRequest(url, object.sourceEntry.value_or(""));
    JSAPI_INFO(kTag, "window %@ for %@, frame (%.0f, %.0f, %.0f, %.0f), style %u",
               config.windowId.c_str(), object.url.value_or("").c_str(), frame.x(), frame.y(),
               frame.width(), frame.height(), static_cast<unsigned>(styleMask_));
}

QWebEngineView* QANWebWindowController::webView() const {
    return qanWebView_ ? qanWebView_->wkWebView() : nullptr;
}

void QANWebWindowController::configureWindowAppearance(QWidget* window,
                                                       const JSWebViewObject& object,
                                                       QWidget* parentWindow) {
    if (object.showStyle == 1) {
        styleMask_ = Titled | Closable;
        hideButtons_ = true;
        fillBackground(window, qan::ui::systemColor(qan::ui::SystemColor::WindowBackground));
    } else if (object.showStyle == 0 && object.frameless) {
        styleMask_ = Borderless;
        window->setAttribute(Qt::WA_TranslucentBackground);
        fillBackground(window, Qt::transparent);
        if (parentWindow) {
            attachedParent_ = parentWindow;
            parentPosition_ = parentWindow->pos();
            parentWindow->installEventFilter(this);
        }
    } else if (object.showStyle == 0) {
        styleMask_ = Titled | Closable | Miniaturizable;
        fillBackground(window, kPlainWindowBackground);
    }
    if (object.showStyle == 0 && object.displayName && !object.displayName->empty())
        window->setWindowTitle(QString::fromStdString(*object.displayName));
    if (object.resizable) styleMask_ |= Resizable;
    applyStyleMask();
}

void QANWebWindowController::applyStyleMask() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (!(styleMask_ & Titled)) {
        // Buttons would bring a title bar back: a window without one has none.
        window_->setWindowFlags(flags | Qt::FramelessWindowHint);
        return;
    }
    flags |= Qt::WindowTitleHint;
    if (styleMask_ & Closable) flags |= Qt::WindowCloseButtonHint;
    if (!miniaturizeButtonHidden()) flags |= Qt::WindowMinimizeButtonHint;
    if (!zoomButtonHidden()) flags |= Qt::WindowMaximizeButtonHint;
    window_->setWindowFlags(flags);
}

void QANWebWindowController::applySizeLimits(const JSWebViewObject& object) {
    const QSize minimum = window_->minimumSize();
    const QSize maximum = window_->maximumSize();
    window_->setMinimumSize(object.minWidth ? qRound(*object.minWidth) : minimum.width(),
                            object.minHeight ? qRound(*object.minHeight) : minimum.height());
    window_->setMaximumSize(object.maxWidth ? qRound(*object.maxWidth) : maximum.width(),
                            object.maxHeight ? qRound(*object.maxHeight) : maximum.height());
    // Without the resizable bit the user cannot change the size at all.
    if (!(styleMask_ & Resizable)) window_->setFixedSize(window_->size());
}

void QANWebWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QANWebWindowController::detachFromParent() {
    if (!attachedParent_) return;
    attachedParent_->removeEventFilter(this);
    attachedParent_ = nullptr;
}

bool QANWebWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == attachedParent_ && event->type() == QEvent::Move) {
        const QPoint now = attachedParent_->pos();
        window_->move(window_->pos() + (now - parentPosition_));
        parentPosition_ = now;
    }
    return QObject::eventFilter(watched, event);
}
