#pragma once
// The update popup: a borderless floating window over the main window that announces what a
// new version brings and, when the running store is older, offers the upgrade.
//
//   auto* popup = new QANUpdatePopupWindowController(model, /*needsUpgrade=*/true, qApp);
//   popup->onUpgrade = [] { openAbout(); };
//   popup->onClose = [] { forget(); };
//   popup->showPopupAttachedToWindow(mainWindow);   // centred on it, or on the screen
//
// Only one popup is on screen at a time: showing another while one is visible only brings
// the visible one forward. With the upgrade offer the buttons are "立即升级" (upgrade, then
// close) and "暂不升级" (close); otherwise the acknowledge button closes. The window is 400
// wide and as high as its content, at least 160. The controller deletes itself once its
// window has closed. Main thread only.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "StorvaneShell/QANUpdatePopupModel.h"

class QLabel;
class QANUpdatePopupButton;

// The popup's window: borderless, rounded, translucent, moved by dragging its background.
class QANUpdatePopupWindow : public QWidget {
    Q_OBJECT
  public:
    explicit QANUpdatePopupWindow(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QPoint dragOffset_;
};

class QANUpdatePopupWindowController : public QObject {
    Q_OBJECT
  public:
    static constexpr int kWidth = 400;
    static constexpr int kMinHeight = 160;
    static constexpr const char* kLaterButtonText = "暂不升级";

    QANUpdatePopupWindowController(QANUpdatePopupModel model, bool needsUpgrade,
                                   QObject* parent = nullptr);
    ~QANUpdatePopupWindowController() override;

    std::function<void()> onUpgrade;
    std::function<void()> onClose;

    void showPopupAttachedToWindow(QWidget* parent);
    QANUpdatePopupWindow* window() const { return window_; }
    const QANUpdatePopupModel& model() const { return model_; }
    bool needsUpgrade() const { return needsUpgrade_; }

    // The controller whose popup is on screen, or null.
    static QANUpdatePopupWindowController* alivePopup();
    // Takes the popup off the screen and runs onClose once; the controller deletes itself
    // afterwards.
    void closeWindow();

  private:
    void buildUI();
    QWidget* makeRowForItem(const QANUpdatePopupItem& item);
    QLabel* makeMultilineLabel(const QFont& font, const QColor& color, Qt::Alignment alignment);
    void loadImage(const std::string& source, QWidget* view, bool fallbackToAppIcon);
    void onActionButtonTapped();
    void onSecondaryButtonTapped();
    void centerOnParentWindow(QWidget* parent);

    QANUpdatePopupModel model_;
    bool needsUpgrade_;
    QPointer<QANUpdatePopupWindow> window_;
    bool closed_ = false;
};
