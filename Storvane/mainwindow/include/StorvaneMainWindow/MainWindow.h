#pragma once
// The store's main window and what it tells its delegate.
//
//   auto* window = new MainWindow();
//   window->setWindowDelegate(&shell);                 // asked before every close
//   window->setContentViewController(controller);     // its view fills the window
//   window->performClose();                            // as the window menu's "关闭"
//
// The window is never closed by a close request: the delegate decides (hide, or quit the
// store) and the request is refused unless it answers true. Only closeForTermination()
// closes it for good, after telling the delegate windowWillClose(). Window-state and focus
// changes reach the delegate as they happen: full screen on and off, minimised and restored,
// resized (the proposed size first, then the result), and becoming or ceasing to be the
// active ("key") window.

#include <QMainWindow>
#include <QPointer>
#include <QSize>

class MainViewController;

class MainWindowDelegate {
  public:
    virtual ~MainWindowDelegate() = default;
    // False keeps the window open.
    virtual bool windowShouldClose() = 0;
    virtual void windowWillClose() {}
    virtual void windowDidEnterFullScreen() {}
    virtual void windowDidExitFullScreen() {}
    virtual void windowDidMiniaturize() {}
    virtual void windowDidDeminiaturize() {}
    // Qt resizes before telling; the answer is only logged and passed on.
    virtual QSize windowWillResize(QSize proposed) { return proposed; }
    virtual void windowDidResize() {}
    virtual void windowDidBecomeKey() {}
    virtual void windowDidResignKey() {}
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Not owned; must outlive the window or be reset first.
    void setWindowDelegate(MainWindowDelegate* delegate) { delegate_ = delegate; }
    MainWindowDelegate* windowDelegate() const { return delegate_; }

    // The controller stays the caller's; its view becomes the central widget.
    void setContentViewController(MainViewController* controller);
    MainViewController* contentViewController() const { return controller_; }

    // The window menu's commands.
    void performClose();
    void performMiniaturize();
    void performZoom();
    void toggleFullScreen();

    // Visible and not minimised.
    bool isShownOnScreen() const;
    // Restores a minimised window, raises it and makes it the active window.
    void makeKeyAndOrderFront();
    void closeForTermination();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    MainWindowDelegate* delegate_ = nullptr;
    QPointer<MainViewController> controller_;
    bool closingForTermination_ = false;
    bool wasKey_ = false;
};
