#include "tarn/comm/alarm.h"

#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/eventually.h"

namespace {

TEST(Alarm, IdsAreUniqueUntilStoppedOrFired) {
    struct Step {
        bool (*call)();
        bool result;
    };
    const Step steps[] = {
        {[] { return StartAlarm(1, 600000); }, true}, {[] { return StartAlarm(1, 10); }, false},
        {[] { return StartAlarm(2, 600000); }, true}, {[] { return StopAlarm(1); }, true},
        {[] { return StopAlarm(1); }, false},         {[] { return StartAlarm(1, 600000); }, true},
        {[] { return StopAlarm(3); }, false},         {[] { return StopAlarm(1); }, true},
        {[] { return StopAlarm(2); }, true},
    };
    for (const Step& step : steps) EXPECT_EQ(step.call(), step.result);
}

TEST(Alarm, FiredAlarmFreesItsId) {
    ASSERT_TRUE(StartAlarm(7, 0));
    // The alarm fires on the main queue; once it has, the id is free again.
    ASSERT_TRUE(qan::testsupport::eventually([] {
        qan::dispatch::mainLoop().runUntilIdle();
        return StartAlarm(7, 600000);
    })) << "the alarm never fired";
    EXPECT_TRUE(StopAlarm(7));
}

}  // namespace
