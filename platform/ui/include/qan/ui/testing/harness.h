#pragma once
// Helpers for widget tests that run offscreen (QT_QPA_PLATFORM=offscreen).
//
// Linking `qan_ui_testing` gives the test binary one QApplication, created before the first
// test (offscreen unless QT_QPA_PLATFORM says otherwise) with the main queue bound to it.
//
//   auto* label = qan::ui::testing::findByText<QLabel>(window, "登录失败");
//   QImage shot = qan::ui::testing::render(window);
//   EXPECT_TRUE(qan::ui::testing::pixelNear(shot, {10, 10}, QColor(0, 0, 0), 8));
//   qan::ui::testing::click(button);
//   qan::ui::testing::finishAnimations(window);   // no waiting on wall-clock time

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace qan::ui::testing {

// The widget (and its children) painted into an image at device pixel ratio 1, so image
// coordinates are widget coordinates.
QImage render(QWidget* widget);

// The colour at a point of an image; invalid colour when outside.
QColor pixelAt(const QImage& image, QPoint point);
bool pixelNear(const QImage& image, QPoint point, const QColor& expected, int tolerance);

// Saves the rendering as a PNG; creates missing folders. False on failure.
bool saveScreenshot(QWidget* widget, const QString& path);

// Visible text of a widget: label, button, line edit or window title.
QString textOf(const QWidget* widget);

// Every descendant of `root` (and root itself) of type T whose text equals `text`.
template <typename T = QWidget>
QList<T*> findAllByText(QWidget* root, const QString& text) {
    QList<T*> found;
    if (auto* self = qobject_cast<T*>(root); self && textOf(self) == text) found.push_back(self);
    for (T* child : root->findChildren<T*>())
        if (textOf(child) == text) found.push_back(child);
    return found;
}
template <typename T = QWidget>
T* findByText(QWidget* root, const QString& text) {
    auto all = findAllByText<T>(root, text);
    return all.isEmpty() ? nullptr : all.front();
}
template <typename T = QWidget>
T* findByObjectName(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// Top-level widgets that are visible now (windows, sheets, popovers, overlays).
QList<QWidget*> visibleTopLevels();

// A left click in the middle of the widget (press and release through the event system).
void click(QWidget* widget, QPoint at = QPoint(-1, -1));

// Runs posted events (and the main-queue tasks bound to Qt) until nothing is left now.
void processEvents();

// Brings every running animation under `root` (or everywhere, for nullptr) to its end, which
// runs the animations' completions.
void finishAnimations(QObject* root = nullptr);

// Fires every running single-shot QTimer under `root` (or everywhere) once, as if its time had
// come; for timers the code under test started itself. Returns how many fired.
int fireTimers(QObject* root = nullptr);

// Runs `action` once the next modal dialog has been shown, from inside its event loop; for
// tests that must answer a blocking alert.
void whenModalShown(std::function<void(QWidget* dialog)> action);

}  // namespace qan::ui::testing
