#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "KestromSysInfo/QANPeripheralInfoHelper.h"
#include "KestromSysInfo/ScreenSource.h"

namespace {

TEST(DisplayScreenSourceTest, ReadsTheScreensOfTheXServer) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "needs an X server: run under xvfb-run (package xvfb)";
    auto source = makeDisplayScreenSource();
    auto screens = source->screens();
    ASSERT_FALSE(screens.empty()) << "no screen on DISPLAY=" << display;
    for (const auto& screen : screens) {
        EXPECT_GT(screen.frameWidth, 0);
        EXPECT_GT(screen.frameHeight, 0);
        EXPECT_EQ(screen.scaleFactor, 1);
    }
    auto main = source->mainScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frameWidth, screens.front().frameWidth);

    QANPeripheralInfoHelper::Environment env;
    env.screens = source;
    qan::notify::NotificationCenter center;
    env.center = &center;
    QANPeripheralInfoHelper helper(std::move(env));
    auto info = helper.getMainScreenInfo();
    EXPECT_EQ(info.width, static_cast<int64_t>(main->frameWidth));
    EXPECT_EQ(info.height, static_cast<int64_t>(main->frameHeight));
    EXPECT_GT(info.dpi, 0);
}

}  // namespace
