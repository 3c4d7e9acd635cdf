#include "StorvaneSystemHealth/QANContextMenuFeatureGate.h"

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

TEST(QANContextMenuFeatureGate, TheFlagStaysOffUntilTheExtensionCanBeRegistered) {
    storvane::testing::StoreTestEnvironment env;
    env.publicStore->setBool(true, std::string(QANContextMenuFeatureGate::kFeatureKey));
    for (bool on : {false, true}) {
        QANContextMenuFeatureGate gate({[on] { return on; }, env.publicStore.get()});
        gate.refresh();
        EXPECT_EQ(gate.desiredEnabled(), on);
        EXPECT_FALSE(env.publicStore->getBoolForKey(
            std::string(QANContextMenuFeatureGate::kFeatureKey), true));
    }
    EXPECT_TRUE(env.logs.contains(3, "扩展开关同步失败"));
}

}  // namespace
