#include "Servalo/Helpers/QANContextMenuLauncher.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using servalo::helpers::QANContextMenuLauncher;

namespace {

// A hand-driven timer and notification source, so ticks are counted, never waited for.
struct Harness {
    bool featureOn = true;
    int requests = 0;
    std::function<void()> tick;
    std::weak_ptr<void> timerAlive;
    std::vector<std::string> observed;
    std::vector<std::function<void()>> handlers;

    QANContextMenuLauncher::Environment env() {
        return {.isFeatureEnabled = [this] { return featureOn; },
                .ensureBackgroundRunning = [this] { ++requests; },
                .onMain = {},
                .scheduleRepeating =
                    [this](std::chrono::seconds period, std::function<void()> t) {
                        EXPECT_EQ(period, std::chrono::seconds(5));
                        tick = std::move(t);
                        auto handle = std::make_shared<int>(0);
                        timerAlive = handle;
                        return QANContextMenuLauncher::TimerHandle(handle);
                    },
                .observe =
                    [this](const char* name, std::function<void()> handler) {
                        observed.emplace_back(name);
                        handlers.push_back(std::move(handler));
                        return servalo::helpers::Subscription();
                    }};
    }
    // Fires the timer while it is alive; returns whether it fired.
    bool fire() {
        if (timerAlive.expired()) return false;
        tick();
        return true;
    }
};

TEST(QANContextMenuLauncher, OneRequestAtBootstrapThenSixRetries) {
    Harness h;
    QANContextMenuLauncher launcher(h.env());
    launcher.start();
    EXPECT_EQ(h.requests, 1);
    int fired = 0;
    while (h.fire()) ++fired;
    EXPECT_EQ(fired, 7);  // the seventh tick only stops the timer
    EXPECT_EQ(h.requests, 7);
    EXPECT_FALSE(launcher.isRetrying());
}

TEST(QANContextMenuLauncher, FeatureOffAsksNothingAndKeepsNoTimer) {
    Harness h;
    h.featureOn = false;
    QANContextMenuLauncher launcher(h.env());
    launcher.start();
    EXPECT_EQ(h.requests, 0);
    EXPECT_FALSE(launcher.isRetrying());
}

TEST(QANContextMenuLauncher, NotificationDuringRetriesStartsCountAgain) {
    Harness h;
    QANContextMenuLauncher launcher(h.env());
    launcher.start();
    ASSERT_EQ(h.observed, (std::vector<std::string>{"QANMainAppBundlePathDidUpdateNotification",
                                                    "com.apple.screenIsUnlocked",
                                                    "QANContextMenuFeatureChangedNotification"}));
    h.fire();
    h.fire();
    EXPECT_EQ(launcher.attempts(), 2u);
    h.handlers[1]();  // the screen is unlocked
    EXPECT_EQ(launcher.attempts(), 0u);
    EXPECT_EQ(h.requests, 4);
    int fired = 0;
    while (h.fire()) ++fired;
    EXPECT_EQ(fired, 7);
}

}  // namespace
