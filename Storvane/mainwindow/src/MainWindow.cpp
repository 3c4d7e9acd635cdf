#include "StorvaneMainWindow/MainWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include "StorvaneMainWindow/MainViewController.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
}

MainWindow::~MainWindow() = default;

void MainWindow::setContentViewController(MainViewController* controller) {
    controller_ = controller;
    if (controller) setCentralWidget(controller->view());
}

void MainWindow::performClose() { close(); }

void MainWindow::performMiniaturize() { showMinimized(); }

void MainWindow::performZoom() {
    if (isFullScreen()) return;
    isMaximized() ? showNormal() : showMaximized();
}

void MainWindow::toggleFullScreen() { isFullScreen() ? showNormal() : showFullScreen(); }

bool MainWindow::isShownOnScreen() const { return isVisible() && !isMinimized(); }

void MainWindow::makeKeyAndOrderFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::closeForTermination() {
    if (closingForTermination_) return;
    closingForTermination_ = true;
    if (delegate_) delegate_->windowWillClose();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closingForTermination_ || !delegate_ || delegate_->windowShouldClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (!delegate_) return;
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        const auto changed = [&](Qt::WindowState state) {
            return before.testFlag(state) != now.testFlag(state);
        };
        if (changed(Qt::WindowFullScreen)) {
            now.testFlag(Qt::WindowFullScreen) ? delegate_->windowDidEnterFullScreen()
                                               : delegate_->windowDidExitFullScreen();
        }
        if (changed(Qt::WindowMinimized)) {
            now.testFlag(Qt::WindowMinimized) ? delegate_->windowDidMiniaturize()
                                              : delegate_->windowDidDeminiaturize();
        }
    } else if (event->type() == QEvent::ActivationChange) {
        const bool key = isActiveWindow();
        if (key == wasKey_) return;
        wasKey_ = key;
        key ? delegate_->windowDidBecomeKey() : delegate_->windowDidResignKey();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!delegate_) return;
    delegate_->windowWillResize(event->size());
    delegate_->windowDidResize();
}
