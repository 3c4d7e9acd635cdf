#include "qan/lifecycle/process_identity.h"

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
using qan::lifecycle::ProcessIdentity;

ProcessIdentity valid() {
    return {"com.velmora.qanmac", "3.2.0", "1042", "/opt/qandor/Storvane.app/Contents/Resources"};
}

// Puts back the unset identity every test starts from.
class ProcessIdentityTest : public ::testing::Test {
  protected:
    void TearDown() override { ASSERT_TRUE(ProcessIdentity::set({})); }
};

TEST_F(ProcessIdentityTest, UnsetFieldsAreEmptyAndSetIsReadBack) {
    EXPECT_EQ(ProcessIdentity::current(), ProcessIdentity{});

    ASSERT_TRUE(ProcessIdentity::set(valid()));
    EXPECT_EQ(ProcessIdentity::current(), valid());

    ProcessIdentity partial;
    partial.bundleIdentifier = "com.velmora.Scourby";
    ASSERT_TRUE(ProcessIdentity::set(partial));
    const auto now = ProcessIdentity::current();
    EXPECT_EQ(now.bundleIdentifier, "com.velmora.Scourby");
    EXPECT_EQ(now.shortVersion, "");
    EXPECT_EQ(now.buildNumber, "");
    EXPECT_EQ(now.resourcesPath, "");
}

struct RefusedCase {
    const char* what;
    void (*spoil)(ProcessIdentity&);
    const char* errorMentions;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }
};

class ProcessIdentityRefuses : public ProcessIdentityTest,
                               public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ProcessIdentityRefuses, KeepsThePreviousIdentityAndSaysWhy) {
    ASSERT_TRUE(ProcessIdentity::set(valid()));
    auto bad = valid();
    GetParam().spoil(bad);
    std::string error;
    EXPECT_FALSE(ProcessIdentity::set(bad, &error));
    EXPECT_NE(error.find(GetParam().errorMentions), std::string::npos) << error;
    EXPECT_EQ(ProcessIdentity::current(), valid());
    EXPECT_FALSE(ProcessIdentity::set(bad));  // no error slot given: still refused, no crash
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessIdentityRefuses,
    ::testing::Values(
        RefusedCase{"slash", [](ProcessIdentity& i) { i.bundleIdentifier = "com/../../etc"; },
                    "bundle identifier"},
        RefusedCase{"dotdot", [](ProcessIdentity& i) { i.bundleIdentifier = ".."; },
                    "bundle identifier"},
        RefusedCase{"space", [](ProcessIdentity& i) { i.bundleIdentifier = "com.velmora qan"; },
                    "bundle identifier"},
        RefusedCase{"nonAscii",
                    [](ProcessIdentity& i) { i.bundleIdentifier = "com.v\xc3\xa9lmora"; },
                    "bundle identifier"},
        RefusedCase{"newlineInVersion",
                    [](ProcessIdentity& i) { i.shortVersion = "3.2\r\nX-Injected: 1"; },
                    "short version"},
        RefusedCase{"nulInBuild",
                    [](ProcessIdentity& i) {
                        i.buildNumber = std::string(
                            "10\0"
                            "42",
                            5);
                    },
                    "build number"},
        RefusedCase{"relativeResources",
                    [](ProcessIdentity& i) { i.resourcesPath = "Contents/Resources"; },
                    "resources path"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ProcessIdentityTest, ReadersNeverSeeAHalfWrittenIdentity) {
    const ProcessIdentity a{"com.velmora.a", "1.0", "1", "/a"};
    const ProcessIdentity b{"com.velmora.b", "2.0", "2", "/b"};
    ASSERT_TRUE(ProcessIdentity::set(a));
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(ProcessIdentity::set(i % 2 ? a : b));
    });
    for (int i = 0; i < 2000; ++i) {
        const auto seen = ProcessIdentity::current();
        EXPECT_TRUE(seen == a || seen == b) << seen.bundleIdentifier << " " << seen.shortVersion;
    }
    writer.join();
}

}  // namespace
