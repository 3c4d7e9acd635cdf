#pragma once
// The program's screens: the main screen, every attached screen and the screen its own
// windows are on (the current app screen), kept between calls and refreshed after screen
// changes.
//
//   auto& peripherals = QANPeripheralInfoHelper::sharedInstance();
//   std::string resolution = peripherals.getMainScreenResolution();      // "1920x1080"
//   if (auto screen = peripherals.getCurrentAppScreenInfo()) use(*screen);
//
//   // a program with windows tells the helper what happens to them:
//   center.post(QANPeripheralInfoHelper::kWindowDidBecomeKeyNotification);
//   center.post(QANPeripheralInfoHelper::kScreenParametersDidChangeNotification);
//
// Without a display server every screen query answers the default record: 1920 x 1080 points,
// 110 DPI, scale 1.0.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KestromSysInfo/QANScreenInfo.h"
#include "KestromSysInfo/ScreenSource.h"
#include "qan/notify/notification_center.h"
#include "qan/notify/observer_token.h"

class QANPeripheralInfoHelper {
  public:
    static constexpr const char* kScreenParametersDidChangeNotification =
        "NSApplicationDidChangeScreenParametersNotification";
    static constexpr const char* kWindowDidBecomeKeyNotification =
        "NSWindowDidBecomeKeyNotification";
    static constexpr std::chrono::milliseconds kScreenChangeDelay{300};

    // Runs the task once after the delay; the default posts to the main queue.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()>)>;

    struct Environment {
        std::shared_ptr<ScreenSource> screens;              // the display server's when null
        std::shared_ptr<WindowScreenProvider> windows;      // none: no window is known
        qan::notify::NotificationCenter* center = nullptr;  // the default centre when null
        Scheduler schedule;
    };

    static QANPeripheralInfoHelper& sharedInstance();

    explicit QANPeripheralInfoHelper(Environment environment);
    ~QANPeripheralInfoHelper();
    QANPeripheralInfoHelper(const QANPeripheralInfoHelper&) = delete;
    QANPeripheralInfoHelper& operator=(const QANPeripheralInfoHelper&) = delete;

    void setWindowScreenProvider(std::shared_ptr<WindowScreenProvider> windows);

    QANScreenInfo getMainScreenInfo();
    std::optional<QANScreenInfo> getCurrentAppScreenInfo();
    QANScreenInfo fetchCurrentAppScreenInfo();
    std::vector<QANScreenInfo> getAllScreensInfo();
    std::string getMainScreenResolution();
    int64_t getMainScreenDPI();
    double getMainScreenScaleFactor();

    QANScreenInfo screenInfoFromNSScreen(const std::optional<ScreenDescription>& screen);
    double getPhysicalSizeFromScreen(const std::optional<ScreenDescription>& screen);
    static int64_t calculateDPIWithWidth(int64_t width, int64_t height, double physicalSize);
    static int64_t estimateDPIForWidth(int64_t width, int64_t height, double scaleFactor);
    static QANScreenInfo createDefaultScreenInfo();

  private:
    struct Shared;
    void screenParametersDidChange();
    void windowDidBecomeKey();
    std::shared_ptr<WindowScreenProvider> windows();

    Environment env_;
    std::shared_ptr<Shared> shared_;
    std::recursive_mutex mutex_;  // guards the two fields below and the window provider
    std::optional<QANScreenInfo> currentAppScreenInfo_;
    bool keyWindowDidAppear_ = false;
    qan::notify::ObserverToken screenObserver_;
    qan::notify::ObserverToken keyWindowObserver_;
};
