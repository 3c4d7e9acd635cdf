#include "Servalo/Helpers/QANMacLaunchTimer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "memory_store.h"

using servalo::helpers::QANMacLaunchTimer;

namespace {

struct Case {
    const char* name;
    std::optional<bool> storedSwitch;  // nothing: the key is absent
    bool debugBuild;
    bool expectObserving;
};

const Case kCases[] = {
    {"DefaultIsOn", std::nullopt, false, true},
    {"SwitchedOn", true, false, true},
    {"SwitchedOff", false, false, false},
    {"DebugBuildNeverObserves", true, true, false},
};

class LaunchTimerCase : public ::testing::TestWithParam<Case> {};

TEST_P(LaunchTimerCase, EachLockStartsTheStoreHiddenWhenArmed) {
    const Case& c = GetParam();
    servalo::helpers::fakes::MemoryStore store;
    if (c.storedSwitch) store.bools[servalo::helpers::kOpenLaunchMarketTimerKey] = *c.storedSwitch;
    std::function<void()> locked;
    int launches = 0;
    QANMacLaunchTimer timer({.store = &store,
                             .debugBuild = c.debugBuild,
                             .observeScreenLocked =
                                 [&](std::function<void()> cb) {
                                     locked = std::move(cb);
                                     return servalo::helpers::Subscription(
                                         std::make_shared<int>(0));
                                 },
                             .launchStoreInBackground = [&] { ++launches; }});
    timer.start();
    EXPECT_EQ(timer.isObserving(), c.expectObserving);
    if (!c.expectObserving) {
        EXPECT_FALSE(locked);
        return;
    }
    locked();
    locked();
    EXPECT_EQ(launches, 2);
    timer.cancel();
    EXPECT_FALSE(timer.isObserving());
}

INSTANTIATE_TEST_SUITE_P(Switches, LaunchTimerCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
