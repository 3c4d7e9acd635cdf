#pragma once
// Short self-dismissing messages: a dark rounded box with white text that fades in, stays
// for a while and fades out. All operations are class-level; nothing is kept between calls.
//
//   QANToastHelper::showToast("登录失败", loginWindow);
//   QANToastHelper::showToast("已复制", view, 2.0, QANToastPositionCenter, QSizeF(160, 60));
//
// Every view shows at most one toast: a new one replaces the earlier one at once.

#include <QSizeF>
#include <QString>
#include <QWidget>

enum QANToastPosition : int64_t {
    QANToastPositionTop = 0,     // top edge 80 points below the view's top
    QANToastPositionCenter = 1,  // centred vertically
    QANToastPositionBottom = 2,  // bottom edge 80 points above the view's bottom
};

class QANToastHelper {
  public:
    static constexpr double kDefaultDuration = 1.2;
    static constexpr int64_t kDefaultPosition = QANToastPositionBottom;
    static constexpr QSizeF kDefaultSize{200, 200};
    static constexpr double kFadeSeconds = 0.3;
    static constexpr double kEdgeInset = 80;
    // Object name of every toast box, and of every overlay window made for one.
    static constexpr const char* kToastObjectName = "QANToast";
    static constexpr const char* kOverlayObjectName = "QANToastOverlay";

    static void showToast(const QString& text, QWidget* view);
    // Nothing for a missing view or an empty text. Any thread: moves itself to the main
    // thread. A position other than 0, 1 and 2 leaves the box at the view's top.
    static void showToast(const QString& text, QWidget* view, double duration, int64_t position,
                          QSizeF size);
    // In a transparent overlay over the main screen that never takes mouse clicks. Main thread.
    static void showFullScreenToast(const QString& text, double duration, int64_t position,
                                    QSizeF size);
    // Centred in an overlay over the active window (else the first visible window, else the
    // main screen). Any thread.
    static void showToastInMainWindow(const QString& text, double duration, QSizeF size);
    // Removes this helper's toasts from the view at once, without fading.
    static void removeExistingToastFromView(QWidget* view);
};
