#include "KestromSysInfo/QANPeripheralInfoHelper.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

class FakeScreens : public ScreenSource {
  public:
    std::optional<ScreenDescription> mainScreen() override {
        if (list.empty()) return std::nullopt;
        return list.front();
    }
    std::vector<ScreenDescription> screens() override { return list; }

    std::vector<ScreenDescription> list;
};

class FakeWindows : public WindowScreenProvider {
  public:
    std::optional<ScreenDescription> keyWindowScreen() override { return key; }
    std::optional<ScreenDescription> mainWindowScreen() override { return main; }
    std::optional<ScreenDescription> firstVisibleWindowScreen() override { return visible; }

    std::optional<ScreenDescription> key, main, visible;
};

ScreenDescription screen(double width, double height, double scale, double widthMm = 0,
                         double heightMm = 0) {
    return ScreenDescription{width, height, scale, widthMm, heightMm};
}

struct Harness {
    Harness() {
        QANPeripheralInfoHelper::Environment env;
        env.screens = screens;
        env.windows = windows;
        env.center = &center;
        env.schedule = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            EXPECT_EQ(delay, QANPeripheralInfoHelper::kScreenChangeDelay);
            scheduled.push_back(std::move(task));
        };
        helper = std::make_unique<QANPeripheralInfoHelper>(std::move(env));
    }

    void runScheduled() {
        auto tasks = std::move(scheduled);
        scheduled.clear();
        for (auto& task : tasks) task();
    }

    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    qan::notify::NotificationCenter center;
    std::vector<std::function<void()>> scheduled;
    std::unique_ptr<QANPeripheralInfoHelper> helper;
};

TEST(QANPeripheralInfoHelperTest, ScreenInfoFromDescription) {
    struct Case {
        const char* name;
        ScreenDescription screen;
        int64_t width, height, dpi;
        double physicalSize;
    };
    const std::vector<Case> cases = {
        {"27 inch with known size", screen(2560, 1440, 1, 597, 336), 2560, 1440, 109, 26.97},
        {"retina laptop without size", screen(1512, 982, 2), 1512, 982, 240, 0},
        {"full hd without size", screen(1920, 1080, 1), 1920, 1080, 147, 0},
        {"fractional frame is cut", screen(1440.7, 900.9, 1, 0, 200), 1440, 900, 131, 0},
    };
    Harness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = h.helper->screenInfoFromNSScreen(c.screen);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.dpi, c.dpi);
        EXPECT_NEAR(info.physicalSize, c.physicalSize, 0.01);
    }
    EXPECT_EQ(h.helper->screenInfoFromNSScreen(std::nullopt),
              QANPeripheralInfoHelper::createDefaultScreenInfo());
}

TEST(QANPeripheralInfoHelperTest, DpiFormulas) {
    EXPECT_EQ(QANPeripheralInfoHelper::calculateDPIWithWidth(1920, 1080, 0), 0);
    EXPECT_EQ(QANPeripheralInfoHelper::calculateDPIWithWidth(1920, 1080, -3), 0);
    EXPECT_EQ(QANPeripheralInfoHelper::calculateDPIWithWidth(3, 4, 2), 3);  // 2.5 rounds up
    struct Case {
        int64_t width, height;
        double scale;
        int64_t dpi;
    };
    const std::vector<Case> cases = {
        {1280, 800, 1, 116},   // d 1509 < 2000: 13 in
        {1920, 1200, 1, 151},  // d 2264 < 2500: 15 in
        {2560, 1080, 1, 129},  // d 2778 < 3000: 21.5 in
        {3840, 2160, 1, 163},  // otherwise 27 in
        {2560, 1600, 2, 201},  // d 3019 < 4000: 15 in
        {5120, 2880, 2, 273},  // d 5874 < 6000: 21.5 in
        {6016, 3384, 2, 256},  // otherwise 27 in
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANPeripheralInfoHelper::estimateDPIForWidth(c.width, c.height, c.scale), c.dpi)
            << c.width << "x" << c.height << "@" << c.scale;
    }
}

TEST(QANPeripheralInfoHelperTest, NoScreensGiveTheDefaultRecord) {
    Harness h;
    auto all = h.helper->getAllScreensInfo();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].width, 1920);
    EXPECT_EQ(all[0].height, 1080);
    EXPECT_EQ(all[0].dpi, 110);
    EXPECT_EQ(all[0].scaleFactor, 1.0);
    EXPECT_EQ(all[0].resolutionString(), "1920x1080");
    EXPECT_EQ(all[0].description(), "QANScreenInfo: 1920x1080, DPI: 110, Scale: 1.0, Retina: NO");
    EXPECT_EQ(h.helper->getMainScreenResolution(), "1920x1080");
    EXPECT_EQ(h.helper->getMainScreenDPI(), 110);
}

TEST(QANPeripheralInfoHelperTest, AllScreensInTheSourceOrder) {
    Harness h;
    h.screens->list = {screen(1512, 982, 2), screen(1920, 1080, 1)};
    auto all = h.helper->getAllScreensInfo();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].resolutionString(), "1512x982");
    EXPECT_TRUE(all[0].isRetina());
    EXPECT_EQ(all[1].resolutionString(), "1920x1080");
    EXPECT_EQ(h.helper->getMainScreenScaleFactor(), 2.0);
}

TEST(QANPeripheralInfoHelperTest, CurrentAppScreenWaitsForTheFirstKeyWindow) {
    Harness h;
    h.screens->list = {screen(1920, 1080, 1)};
    h.windows->key = screen(2560, 1440, 1, 597, 336);
    EXPECT_FALSE(h.helper->getCurrentAppScreenInfo());

    h.center.post(QANPeripheralInfoHelper::kWindowDidBecomeKeyNotification);
    auto current = h.helper->getCurrentAppScreenInfo();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->resolutionString(), "2560x1440");

    // Later key windows change nothing until the screens change.
    h.windows->key = screen(1280, 800, 1);
    h.center.post(QANPeripheralInfoHelper::kWindowDidBecomeKeyNotification);
    EXPECT_EQ(h.helper->getCurrentAppScreenInfo()->resolutionString(), "2560x1440");
}

TEST(QANPeripheralInfoHelperTest, FetchFallsBackFromKeyToMainToVisibleToMainScreen) {
    Harness h;
    h.screens->list = {screen(1440, 900, 1)};
    EXPECT_EQ(h.helper->fetchCurrentAppScreenInfo().resolutionString(), "1440x900");
    h.windows->visible = screen(1000, 700, 1);
    EXPECT_EQ(h.helper->fetchCurrentAppScreenInfo().resolutionString(), "1000x700");
    h.windows->main = screen(1100, 700, 1);
    EXPECT_EQ(h.helper->fetchCurrentAppScreenInfo().resolutionString(), "1100x700");
    h.windows->key = screen(1200, 700, 1);
    EXPECT_EQ(h.helper->fetchCurrentAppScreenInfo().resolutionString(), "1200x700");
}

TEST(QANPeripheralInfoHelperTest, BurstOfScreenChangesGivesOneUpdate) {
    Harness h;
    h.windows->key = screen(1920, 1080, 1);
    h.center.post(QANPeripheralInfoHelper::kWindowDidBecomeKeyNotification);
    h.windows->key = screen(3008, 1692, 2);
    for (int i = 0; i < 5; ++i) {
        h.center.post(QANPeripheralInfoHelper::kScreenParametersDidChangeNotification);
    }
    ASSERT_EQ(h.scheduled.size(), 5u);
    // The first four were superseded; running them must not fetch.
    for (size_t i = 0; i + 1 < h.scheduled.size(); ++i) h.scheduled[i]();
    EXPECT_EQ(h.helper->getCurrentAppScreenInfo()->resolutionString(), "1920x1080");
    h.scheduled.back()();
    EXPECT_EQ(h.helper->getCurrentAppScreenInfo()->resolutionString(), "3008x1692");
}

TEST(QANPeripheralInfoHelperTest, UpdateAfterTheHelperIsGoneDoesNothing) {
    Harness h;
    h.center.post(QANPeripheralInfoHelper::kScreenParametersDidChangeNotification);
    ASSERT_EQ(h.scheduled.size(), 1u);
    h.helper.reset();
    h.runScheduled();
    SUCCEED();
}

}  // namespace

namespace {

TEST(DisplayScreenSourceTest, WithoutADisplayThereAreNoScreens) {
    ::unsetenv("DISPLAY");
    auto source = makeDisplayScreenSource();
    EXPECT_TRUE(source->screens().empty());
    EXPECT_FALSE(source->mainScreen());
    ::setenv("DISPLAY", "unix:/nonexistent/socket:0", 1);
    EXPECT_TRUE(source->screens().empty());

    QANPeripheralInfoHelper::Environment env;
    env.screens = source;
    qan::notify::NotificationCenter center;
    env.center = &center;
    QANPeripheralInfoHelper helper(std::move(env));
    EXPECT_EQ(helper.getMainScreenInfo(), QANPeripheralInfoHelper::createDefaultScreenInfo());
}

}  // namespace
