#include "KestromSysInfo/QANPeripheralInfoHelper.h"

#include <atomic>
#include <cmath>
#include <exception>

#include "SysInfoLog.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANPeripheralInfoHelper";

int64_t roundHalfAway(double value) { return static_cast<int64_t>(std::llround(value)); }

}  // namespace

// What a delayed update needs to find out whether it is still wanted and its helper alive.
struct QANPeripheralInfoHelper::Shared {
    std::atomic<uint64_t> generation{0};
    std::mutex aliveMutex;
    QANPeripheralInfoHelper* helper = nullptr;  // null once the helper is gone
};

QANPeripheralInfoHelper& QANPeripheralInfoHelper::sharedInstance() {
    static QANPeripheralInfoHelper* instance = new QANPeripheralInfoHelper(Environment{});
    return *instance;
}

QANPeripheralInfoHelper::QANPeripheralInfoHelper(Environment environment)
    : env_(std::move(environment)), shared_(std::make_shared<Shared>()) {
    if (!env_.screens) env_.screens = makeDisplayScreenSource();
    if (!env_.schedule) {
        env_.schedule = [](std::chrono::milliseconds delay, std::function<void()> task) {
            qan::dispatch::after(delay, qan::dispatch::mainQueue(), std::move(task));
        };
    }
    shared_->helper = this;
    auto& center = env_.center ? *env_.center : qan::notify::NotificationCenter::defaultCenter();
    screenObserver_ = center.addObserver(kScreenParametersDidChangeNotification,
                                         [this](const auto&) { screenParametersDidChange(); });
    keyWindowObserver_ = center.addObserver(kWindowDidBecomeKeyNotification,
                                            [this](const auto&) { windowDidBecomeKey(); });
}

QANPeripheralInfoHelper::~QANPeripheralInfoHelper() {
    screenObserver_.reset();
    keyWindowObserver_.reset();
    std::lock_guard alive(shared_->aliveMutex);
    shared_->helper = nullptr;
}

void QANPeripheralInfoHelper::setWindowScreenProvider(
    std::shared_ptr<WindowScreenProvider> windows) {
    std::lock_guard lock(mutex_);
    env_.windows = std::move(windows);
}

std::shared_ptr<WindowScreenProvider> QANPeripheralInfoHelper::windows() {
    std::lock_guard lock(mutex_);
    return env_.windows;
}

QANScreenInfo QANPeripheralInfoHelper::createDefaultScreenInfo() {
    QANScreenInfo info;
    info.width = 1920;
    info.height = 1080;
    info.dpi = 110;
    info.scaleFactor = 1.0;
    info.physicalSize = 0;
    return info;
}

int64_t QANPeripheralInfoHelper::calculateDPIWithWidth(int64_t width, int64_t height,
                                                       double physicalSize) {
    if (physicalSize <= 0) return 0;
    double diagonal =
        std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    return roundHalfAway(diagonal / physicalSize);
}

int64_t QANPeripheralInfoHelper::estimateDPIForWidth(int64_t width, int64_t height,
                                                     double scaleFactor) {
    double diagonal =
        std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    struct Bound {
        double below;
        double inches;
    };
    static const Bound retina[] = {{3000, 13}, {4000, 15}, {6000, 21.5}};
    static const Bound standard[] = {{2000, 13}, {2500, 15}, {3000, 21.5}};
    const Bound* table = scaleFactor >= 2 ? retina : standard;
    double inches = 27;
    for (int row = 0; row < 3; ++row) {
        if (diagonal < table[row].below) {
            inches = table[row].inches;
            break;
        }
    }
    return roundHalfAway(diagonal / inches);
}

double QANPeripheralInfoHelper::getPhysicalSizeFromScreen(
    const std::optional<ScreenDescription>& screen) {
    if (!screen) return 0;
    double width = screen->widthMillimetres;
    double height = screen->heightMillimetres;
    if (!(width > 0 && height > 0)) return 0;
    return std::sqrt((width / 25.4) * (width / 25.4) + (height / 25.4) * (height / 25.4));
}

QANScreenInfo QANPeripheralInfoHelper::screenInfoFromNSScreen(
    const std::optional<ScreenDescription>& screen) {
    if (!screen) return createDefaultScreenInfo();
    QANScreenInfo info;
    info.width = static_cast<int64_t>(screen->frameWidth);
    info.height = static_cast<int64_t>(screen->frameHeight);
    info.scaleFactor = screen->scaleFactor;
    info.physicalSize = getPhysicalSizeFromScreen(screen);
    auto pixelWidth = static_cast<int64_t>(info.scaleFactor * screen->frameWidth);
    auto pixelHeight = static_cast<int64_t>(info.scaleFactor * screen->frameHeight);
    info.dpi = info.physicalSize > 0
                   ? calculateDPIWithWidth(pixelWidth, pixelHeight, info.physicalSize)
                   : estimateDPIForWidth(pixelWidth, pixelHeight, info.scaleFactor);
    KESTROM_INFO(kTag, "获取屏幕信息: %@, DPI: %ld, Scale: %.1f", info.resolutionString().c_str(),
                 static_cast<long>(info.dpi), info.scaleFactor);
    return info;
}

QANScreenInfo QANPeripheralInfoHelper::getMainScreenInfo() {
    try {
        auto main = env_.screens->mainScreen();
        if (!main) {
            KESTROM_WARN(kTag, "无法获取主屏幕信息");
            return createDefaultScreenInfo();
        }
        return screenInfoFromNSScreen(main);
    } catch (const std::exception& error) {
        KESTROM_ERROR(kTag, "获取主屏幕信息失败: %@", error.what());
        return createDefaultScreenInfo();
    }
}

std::vector<QANScreenInfo> QANPeripheralInfoHelper::getAllScreensInfo() {
    try {
        auto screens = env_.screens->screens();
        if (screens.empty()) {
            KESTROM_WARN(kTag, "无法获取屏幕列表");
            return {createDefaultScreenInfo()};
        }
        std::vector<QANScreenInfo> infos;
        for (const auto& screen : screens) infos.push_back(screenInfoFromNSScreen(screen));
        return infos;
    } catch (const std::exception& error) {
        KESTROM_ERROR(kTag, "获取所有屏幕信息失败: %@", error.what());
        return {createDefaultScreenInfo()};
    }
}

std::string QANPeripheralInfoHelper::getMainScreenResolution() {
    return getMainScreenInfo().resolutionString();
}

int64_t QANPeripheralInfoHelper::getMainScreenDPI() { return getMainScreenInfo().dpi; }

double QANPeripheralInfoHelper::getMainScreenScaleFactor() {
    return getMainScreenInfo().scaleFactor;
}

QANScreenInfo QANPeripheralInfoHelper::fetchCurrentAppScreenInfo() {
    try {
        if (auto provider = windows()) {
            if (auto screen = provider->keyWindowScreen()) {
                KESTROM_INFO(kTag, "通过 keyWindow 获取当前app所在屏幕");
                return screenInfoFromNSScreen(screen);
            }
            if (auto screen = provider->mainWindowScreen()) {
                KESTROM_INFO(kTag, "通过 mainWindow 获取当前app所在屏幕");
                return screenInfoFromNSScreen(screen);
            }
            if (auto screen = provider->firstVisibleWindowScreen()) {
                KESTROM_INFO(kTag, "通过可见窗口获取当前app所在屏幕");
                return screenInfoFromNSScreen(screen);
            }
        }
        KESTROM_WARN(kTag, "无法获取当前app所在屏幕，回退到主屏幕");
        return getMainScreenInfo();
    } catch (const std::exception& error) {
        KESTROM_ERROR(kTag, "获取当前app所在屏幕信息失败: %@", error.what());
        return getMainScreenInfo();
    }
}

std::optional<QANScreenInfo> QANPeripheralInfoHelper::getCurrentAppScreenInfo() {
    std::lock_guard lock(mutex_);
    if (currentAppScreenInfo_) return currentAppScreenInfo_;
    if (!keyWindowDidAppear_) {
        KESTROM_INFO(kTag, "keyWindow 尚未出现，暂不获取当前app所在屏幕");
        return std::nullopt;
    }
    currentAppScreenInfo_ = fetchCurrentAppScreenInfo();
    return currentAppScreenInfo_;
}

void QANPeripheralInfoHelper::screenParametersDidChange() {
    // A burst of changes gives one update: only the latest scheduled update runs.
    uint64_t wanted = ++shared_->generation;
    std::weak_ptr<Shared> weak = shared_;
    env_.schedule(kScreenChangeDelay, [weak, wanted] {
        auto shared = weak.lock();
        if (!shared || shared->generation.load() != wanted) return;
        std::lock_guard alive(shared->aliveMutex);
        if (!shared->helper) return;
        QANPeripheralInfoHelper& helper = *shared->helper;
        KESTROM_INFO(kTag, "屏幕配置发生变化，重新获取当前app屏幕信息");
        std::lock_guard lock(helper.mutex_);
        helper.currentAppScreenInfo_ = helper.fetchCurrentAppScreenInfo();
    });
}

void QANPeripheralInfoHelper::windowDidBecomeKey() {
    {
        std::lock_guard lock(mutex_);
        if (keyWindowDidAppear_) return;
        keyWindowDidAppear_ = true;
    }
    KESTROM_INFO(kTag, "keyWindow 已出现，开始获取当前app所在屏幕");
    QANScreenInfo fetched = fetchCurrentAppScreenInfo();
    std::lock_guard lock(mutex_);
    currentAppScreenInfo_ = fetched;
}
