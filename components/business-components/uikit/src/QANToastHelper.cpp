#include "KestromUIKit/QANToastHelper.h"

#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "qan/dispatch/main_loop.h"
#include "qan/ui/animations.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"
#include "qan/ui/rounded_panel.h"

namespace {

constexpr double kCornerRadius = 8;
constexpr double kBoxAlpha = 0.8;
constexpr double kFontSize = 15;
constexpr int kTextInset = 2;

bool onMainThread() { return qApp && QThread::currentThread() == qApp->thread(); }

int milliseconds(double seconds) {
    return std::max(0, static_cast<int>(std::lround(seconds * 1000)));
}

int boxTop(int64_t position, int viewHeight, int boxHeight) {
    switch (position) {
        case QANToastPositionTop:
            return static_cast<int>(QANToastHelper::kEdgeInset);
        case QANToastPositionCenter:
            return (viewHeight - boxHeight) / 2;
        case QANToastPositionBottom:
            return viewHeight - static_cast<int>(QANToastHelper::kEdgeInset) - boxHeight;
        default:
            return 0;
    }
}

QWidget* makeOverlay(const QRect& frame) {
    auto* overlay =
        new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                                 Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
    overlay->setObjectName(QLatin1String(QANToastHelper::kOverlayObjectName));
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    overlay->setGeometry(frame);
    return overlay;
}

void showInOverlay(const QString& text, const QRect& frame, double duration, int64_t position,
                   QSizeF size) {
    QWidget* overlay = makeOverlay(frame);
    overlay->show();
    overlay->raise();
    overlay->activateWindow();
    QANToastHelper::showToast(text, overlay, duration, position, size);
    auto* orderOut = new QTimer(overlay);
    orderOut->setSingleShot(true);
    QObject::connect(orderOut, &QTimer::timeout, overlay, &QWidget::close);
    orderOut->start(milliseconds(duration));
}

QRect mainScreenFrame() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QWidget* mainWindow() {
    if (QWidget* active = QApplication::activeWindow();
        active && active->objectName() != QLatin1String(QANToastHelper::kOverlayObjectName))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            w->objectName() != QLatin1String(QANToastHelper::kOverlayObjectName) &&
            !(w->windowFlags() & Qt::Popup) && !(w->windowFlags() & Qt::ToolTip))
            return w;
    return nullptr;
}

}  // namespace

void QANToastHelper::showToast(const QString& text, QWidget* view) {
    showToast(text, view, kDefaultDuration, kDefaultPosition, kDefaultSize);
}

void QANToastHelper::showToast(const QString& text, QWidget* view, double duration,
                               int64_t position, QSizeF size) {
    if (!view || text.isEmpty()) return;
    if (!onMainThread()) {
        QPointer<QWidget> target(view);
        qan::dispatch::mainQueue().async([text, target, duration, position, size] {
            if (target) showToast(text, target, duration, position, size);
        });
        return;
    }
    removeExistingToastFromView(view);

    const int width = static_cast<int>(std::lround(size.width()));
    const int height = static_cast<int>(std::lround(size.height()));
    auto* box = new qan::ui::RoundedPanel(view);
    box->setObjectName(QLatin1String(kToastObjectName));
    box->setBackground(qan::ui::rgba(0, 0, 0, kBoxAlpha));
    box->setCornerRadius(kCornerRadius);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setGeometry((view->width() - width) / 2, boxTop(position, view->height(), height), width,
                     height);

    auto* label = new QLabel(text, box);
    label->setFont(qan::ui::boldSystemFont(kFontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAutoFillBackground(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    const int labelWidth = std::max(0, width - kTextInset);
    const int labelHeight = std::min(height, label->heightForWidth(labelWidth));
    label->setGeometry((width - labelWidth) / 2, (height - labelHeight) / 2, labelWidth,
                       labelHeight);

    box->show();
    box->raise();
    qan::ui::fadeIn(box, kFadeSeconds);

    auto* stay = new QTimer(box);
    stay->setSingleShot(true);
    QObject::connect(stay, &QTimer::timeout, box,
                     [box] { qan::ui::fadeOut(box, kFadeSeconds, [box] { box->deleteLater(); }); });
    stay->start(milliseconds(duration));
}

void QANToastHelper::showFullScreenToast(const QString& text, double duration, int64_t position,
                                         QSizeF size) {
    showInOverlay(text, mainScreenFrame(), duration, position, size);
}

void QANToastHelper::showToastInMainWindow(const QString& text, double duration, QSizeF size) {
    if (!onMainThread()) {
        qan::dispatch::mainQueue().async(
            [text, duration, size] { showToastInMainWindow(text, duration, size); });
        return;
    }
    QWidget* window = mainWindow();
    showInOverlay(text, window ? window->frameGeometry() : mainScreenFrame(), duration,
                  QANToastPositionCenter, size);
}

void QANToastHelper::removeExistingToastFromView(QWidget* view) {
    if (!view) return;
    for (QWidget* child : view->findChildren<QWidget*>(QLatin1String(kToastObjectName),
                                                       Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
        // Gone from the view at once, also for a caller that looks before events run.
        child->setParent(nullptr);
    }
}
