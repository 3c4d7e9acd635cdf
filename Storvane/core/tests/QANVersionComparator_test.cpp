#include "StorvaneCore/QANVersionComparator.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

using V = std::optional<std::string>;

TEST(QANVersionComparator, Comparisons) {
    storvane::testing::StoreTestEnvironment env;
    const struct {
        V first;
        V second;
        int result;
    } cases[] = {
        {"1.2.10", "1.2.9", 1},
        {"1.2", "1.2.0", 0},
        {" 1.2\n", "1.2", 0},
        {"1.a.3", "1.3", 0},
        {"2", "1.9.9", 1},
        {"1.2.3+5", "1.2.3+7", 0},
        {"1.2.3-beta", "1.2.3", 1},
        {"1.2.3", "1.2.3-beta", -1},
        {"1.2.3-alpha", "1.2.3-beta", 1},
        {"1.2.3-rc2", "1.2.3-rc10", 1},
        {"1.0", "1.0.0.0", 0},
        {"1.0.1", "1.0.0.9", 1},
        {"10", "9", 1},
        {"1.2a.3", "1.3", 0},
        {"1..2", "1.2", 0},
        {"1. 2 .3", "1.2.3", 0},
        // Pieces past 64 bits compare by value.
        {"1.99999999999999999999999", "1.99999999999999999999998", 1},
        {"1.18446744073709551616", "1.18446744073709551615", 1},
        {"1.000000000000000000000000007", "1.7", 0},
        {"1.99999999999999999999", "2", -1},
        {std::nullopt, "1.0", 0},
        {"1.0", "", 0},
        {"  ", "1.0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANVersionComparator::compareVersion(c.first, c.second), c.result)
            << c.first.value_or("(none)") << " vs " << c.second.value_or("(none)");
        if (c.result != 0) {
            EXPECT_EQ(QANVersionComparator::compareVersion(c.second, c.first), -c.result);
        }
    }
    EXPECT_TRUE(env.logs.contains(4, "版本比较失败: 输入参数为nil"));
    EXPECT_TRUE(env.logs.contains(4, "版本比较失败: 版本号为空字符串"));
}

TEST(QANVersionComparator, UpdatesAndEquality) {
    storvane::testing::StoreTestEnvironment env;
    EXPECT_TRUE(QANVersionComparator::isVersion("1.2", "1.10"));
    EXPECT_FALSE(QANVersionComparator::isVersion("1.10", "1.2"));
    EXPECT_TRUE(env.logs.contains(2, "版本比较: 1.10 vs 1.2 -> 更新"));
    EXPECT_TRUE(env.logs.contains(2, "版本比较: 1.2 vs 1.10 -> 不更新"));
    EXPECT_TRUE(QANVersionComparator::isVersionEqual(std::nullopt, "1.0"));
    EXPECT_EQ(QANVersionComparator::compareNumericVersion("1.2.3-beta", "1.2.3"), 0);
    EXPECT_EQ(QANVersionComparator::compareNumericVersion(std::nullopt, "0.0.1"), -1);
    EXPECT_EQ(QANVersionComparator::mainVersionFromVersion("2.1.0-rc1+9"), "2.1.0");
    EXPECT_EQ(QANVersionComparator::mainVersionFromVersion(""), "0.0.0");
    EXPECT_EQ(QANVersionComparator::sortVersionsAscending({"1.10", "1.2-beta", "1.2", "1.9"}),
              (std::vector<std::string>{"1.2", "1.2-beta", "1.9", "1.10"}));
}

TEST(QANVersionComparator, Format) {
    const struct {
        V version;
        bool valid;
    } cases[] = {
        {"1", true},
        {"1.2.3-beta.1+exp.5", true},
        {"10.0.0+build", true},
        {"1.", false},
        {"v1.2", false},
        {"1.2-", false},
        {"", false},
        {std::nullopt, false},
        {"1.2.3-be_ta", false},
        {"1..2", false},
        {"1.2+", false},
        {" 1.2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANVersionComparator::isValidVersionFormat(c.version), c.valid)
            << c.version.value_or("(none)");
    }
    EXPECT_TRUE(QANVersionComparator::isValidVersionFormat(std::string(200000, '1')))
        << "long input is matched without deep recursion";
}

TEST(QANVersionComparator, Steps) {
    EXPECT_EQ(QANVersionComparator::parseVersionComponents("1.x.007. 3 "),
              (std::vector<std::string>{"1", "7", "3"}));
    EXPECT_EQ(QANVersionComparator::extractPrereleaseIdentifier("1.2-beta.1+exp"), "beta.1");
    EXPECT_EQ(QANVersionComparator::extractPrereleaseIdentifier("1.2-+exp"), std::nullopt);
    EXPECT_EQ(QANVersionComparator::comparePrereleaseIdentifiers("rc10", "rc9"), -1);
    EXPECT_FALSE(QANVersionComparator::isNumericString(""));
    EXPECT_FALSE(QANVersionComparator::isNumericString("1a"));
    EXPECT_TRUE(QANVersionComparator::isNumericString("0042"));
}

}  // namespace
