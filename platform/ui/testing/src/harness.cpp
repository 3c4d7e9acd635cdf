#include "qan/ui/testing/harness.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "qan/dispatch/main_loop.h"

namespace qan::ui::testing {

QImage render(QWidget* widget) {
    if (!widget) return {};
    widget->ensurePolished();
    if (auto* layout = widget->layout()) layout->activate();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return image;
}

QColor pixelAt(const QImage& image, QPoint point) {
    if (!image.valid(point)) return {};
    return image.pixelColor(point);
}

bool pixelNear(const QImage& image, QPoint point, const QColor& expected, int tolerance) {
    const QColor actual = pixelAt(image, point);
    if (!actual.isValid()) return false;
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return near(actual.red(), expected.red()) && near(actual.green(), expected.green()) &&
           near(actual.blue(), expected.blue()) && near(actual.alpha(), expected.alpha());
}

bool saveScreenshot(QWidget* widget, const QString& path) {
    const QImage image = render(widget);
    if (image.isNull()) return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    return image.save(path, "PNG");
}

QString textOf(const QWidget* widget) {
    if (!widget) return {};
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (widget->isWindow()) return widget->windowTitle();
    const QVariant text = widget->property("text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

QList<QWidget*> visibleTopLevels() {
    QList<QWidget*> visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) visible.push_back(w);
    return visible;
}

void click(QWidget* widget, QPoint at) {
    if (!widget) return;
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    processEvents();
}

void processEvents() {
    // Several passes: tasks and events of one pass may post more.
    for (int i = 0; i < 3; ++i) {
        dispatch::mainLoop().runUntilIdle();
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// Objects of type T under `root`, or under every top-level widget for nullptr.
template <typename T>
QList<T*> objectsUnder(QObject* root) {
    if (root) return root->findChildren<T*>();
    QList<T*> found;
    for (QWidget* w : QApplication::allWidgets())
        if (!w->parentWidget()) found += w->findChildren<T*>();
    return found;
}

}  // namespace

void finishAnimations(QObject* root) {
    for (auto* animation : objectsUnder<QAbstractAnimation>(root)) {
        if (animation->state() != QAbstractAnimation::Running) continue;
        if (qobject_cast<QAbstractAnimation*>(animation->parent())) continue;  // its group ends it
        animation->setCurrentTime(animation->totalDuration());
    }
    processEvents();
}

int fireTimers(QObject* root) {
    int fired = 0;
    for (QTimer* timer : objectsUnder<QTimer>(root)) {
        if (!timer->isActive()) continue;
        timer->start(0);
        ++fired;
    }
    processEvents();
    return fired;
}

void whenModalShown(std::function<void(QWidget* dialog)> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

}  // namespace qan::ui::testing
