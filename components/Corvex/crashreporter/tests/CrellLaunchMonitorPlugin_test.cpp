#include "crashreporter/CrellLaunchMonitorPlugin.h"

#include <gtest/gtest.h>

#include "crashreporter/testing/MonitorsReset.h"

namespace {

class LaunchMonitorTest : public ::testing::Test {
  protected:
    void TearDown() override { crashreporter::testing::resetLaunchMonitor(); }
};

// The cold launch ends once, so the story runs in one test.
TEST_F(LaunchMonitorTest, ColdLaunchTakesSpansUntilItEndsWhileResumeGoesOn) {
    CrellLaunchMonitorPlugin::startSpan("load", std::nullopt);
    CrellLaunchMonitorPlugin::startSpan("store", "load");
    CrellLaunchMonitorPlugin::endSpan("store");
    CrellLaunchMonitorPlugin::endSpan("unknown");
    CrellLaunchMonitorPlugin::endSpanFromLaunch("window");
    CrellLaunchMonitorPlugin::addTag("first");
    CrellLaunchMonitorPlugin::addTag("gone");
    CrellLaunchMonitorPlugin::removeTag("gone");
    CrellLaunchMonitorPlugin::endColdLaunch();
    CrellLaunchMonitorPlugin::startSpan("late", std::nullopt);
    CrellLaunchMonitorPlugin::addTag("later");

    const CrellLaunchRecord cold = CrellLaunchMonitorPlugin::coldLaunch();
    EXPECT_TRUE(cold.ended);
    ASSERT_NE(cold.span("store"), nullptr);
    EXPECT_EQ(cold.span("store")->parentName, "load");
    ASSERT_TRUE(cold.span("store")->end.has_value());
    EXPECT_LE(cold.span("store")->start, *cold.span("store")->end);
    EXPECT_FALSE(cold.span("load")->end.has_value());
    ASSERT_NE(cold.span("window"), nullptr);
    EXPECT_LE(cold.span("window")->start, cold.span("load")->start);
    EXPECT_EQ(cold.span("late"), nullptr);
    EXPECT_EQ(cold.tags, (std::set<std::string>{"first"}));

    const CrellLaunchRecord resume = CrellLaunchMonitorPlugin::resume();
    EXPECT_FALSE(resume.ended);
    EXPECT_NE(resume.span("late"), nullptr);
    EXPECT_NE(resume.span("store"), nullptr);
    EXPECT_EQ(resume.span("window"), nullptr);
    EXPECT_EQ(resume.tags, (std::set<std::string>{"first", "later"}));
}

}  // namespace
