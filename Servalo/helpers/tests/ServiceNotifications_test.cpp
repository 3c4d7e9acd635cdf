#include "Servalo/Helpers/ServiceNotifications.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Servalo/Helpers/QANContextMenuLauncher.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/testsupport/test_root.h"

namespace {

// Without logind every name, the screen events included, arrives as a distributed
// notification, with its user information.
TEST(ServiceNotifications, WithoutLogindScreenEventsComeAsDistributedNotifications) {
    qan::testsupport::TestRoot root;
    const char* names[] = {servalo::helpers::kScreenIsLockedNotification,
                           servalo::helpers::kScreenIsUnlockedNotification,
                           "QANSettingsChangedNotification"};
    for (const char* name : names) {
        std::vector<std::string> received;
        auto subscription = servalo::helpers::observeServiceNotification(
            nullptr, name, [&](const std::string& info) { received.push_back(info); });
        std::string error;
        ASSERT_TRUE(qan::notify::DistributedNotificationCenter::defaultCenter().post(
            name, R"({"bundlePath":"/x"})", &error))
            << error;
        qan::dispatch::mainLoop().runUntilIdle();
        ASSERT_EQ(received.size(), 1u) << name;
        EXPECT_EQ(received[0], R"({"bundlePath":"/x"})");
        subscription.reset();
        ASSERT_TRUE(qan::notify::DistributedNotificationCenter::defaultCenter().post(name));
        qan::dispatch::mainLoop().runUntilIdle();
        EXPECT_EQ(received.size(), 1u) << name;
    }
}

}  // namespace
