// A changed device identifier reaches every service.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QANMacDepona/QANMacDepona.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "corvex_fixture.h"
#include "crash/Crell.h"

namespace {

using corvex::testing::CorvexTest;

struct SwitchCase {
    const char* name;
    std::optional<std::string> sentu16;
    std::optional<std::string> sentu36;
    std::string effective;
    std::string selfUpdateLine;
};

class CorvexSentuSwitchTest : public CorvexTest,
                              public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CorvexSentuSwitchTest, HandsTheEffectiveIdentifierToEveryService) {
    ASSERT_TRUE(setupAndWait(baseConfig()).success);
    const SwitchCase& c = GetParam();

    Corvex::sharedInstance().applySentuSwitchToSubSDKs(c.sentu36, c.sentu16);

    EXPECT_EQ(1u, messagesWith("applySentuSwitchToSubSDKs q16:" + c.sentu16.value_or("") +
                               " q36:" + c.sentu36.value_or(""))
                      .size());
    EXPECT_EQ(c.effective, Corvex::sharedInstance().cacheSentu());
    EXPECT_EQ(c.effective, Crell::sharedInstance().crellClientTag());
    EXPECT_EQ(c.effective, QANMacLoderoConfig::sharedInstance().sentu());
    EXPECT_EQ(c.effective, QANMacDepona::sharedInstance().currentSentu());
    EXPECT_EQ(c.effective, QANMacLogUpload::sharedInstance().deviceId());
    const auto selfUpdate = messagesWith("switchAppStoreSentu36:");
    ASSERT_FALSE(selfUpdate.empty());
    EXPECT_EQ(c.selfUpdateLine, selfUpdate.back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvexSentuSwitchTest,
    ::testing::Values(SwitchCase{"Both", "0123456789abcdef", "aaaaaaaa-1111-2222-3333-444444444444",
                                 "aaaaaaaa-1111-2222-3333-444444444444",
                                 "switchAppStoreSentu36:aaaaaaaa-1111-2222-3333-444444444444"},
                      SwitchCase{"Only16", "0123456789abcdef", std::nullopt, "0123456789abcdef",
                                 "switchAppStoreSentu36:"},
                      SwitchCase{"Empty36", "fedcba9876543210", "", "fedcba9876543210",
                                 "switchAppStoreSentu36:"},
                      SwitchCase{"Only36", std::nullopt, "bbbbbbbb-1111-2222-3333-444444444444",
                                 "bbbbbbbb-1111-2222-3333-444444444444",
                                 "switchAppStoreSentu36:bbbbbbbb-1111-2222-3333-444444444444"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
