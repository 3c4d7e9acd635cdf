// The peer of the store's first draw: an empty Qt Widgets program that shows one window of the
// store's main-window size and notes its first draw the same way the store does.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "StorvaneMainWindow/FirstDrawProbe.h"
#include "StorvaneMainWindow/MainUIConfig.h"

namespace {

class EmptyWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        noteFirstDrawForBenchmark();
        QPainter(this).fillRect(rect(), QColor(0x1B, 0x1C, 0x1F));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    EmptyWindow window;
    window.setGeometry(MainUIConfig::adaptedNSRectForCurrentScreen());
    window.show();
    return application.exec();
}
