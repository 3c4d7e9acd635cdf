#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHOSMessageFormat.h"

namespace {

std::variant<std::string, ghos::FormatFailure> format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    auto result = ghos::formatMessage(fmt, args);
    va_end(args);
    return result;
}

TEST(GHOSMessageFormat, ObjectDirectiveReadsCStrings) {
    struct Case {
        std::variant<std::string, ghos::FormatFailure> actual;
        std::string expected;
    } cases[] = {
        {format("%@ has %d", "box", 3), "box has 3"},
        {format("[%10@]", "r"), "[         r]"},
        {format("%-3@|%.2@", "a", "xyz"), "a  |xy"},
        {format("100%% %@", "sure"), "100% sure"},
        {format("%@", static_cast<const char*>(nullptr)), "(null)"},
        {format("%lld/%zu/%.1f", 5LL, size_t{6}, 1.25), "5/6/1.2"},
        {format("no directives"), "no directives"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(std::holds_alternative<std::string>(c.actual)) << c.expected;
        EXPECT_EQ(c.expected, std::get<std::string>(c.actual));
    }
}

TEST(GHOSMessageFormat, NullFormatAndStoringDirectivesFailWithANameAndReason) {
    int stored = -1;
    const std::variant<std::string, ghos::FormatFailure> failures[] = {
        format(nullptr), format("abc%n", &stored), format("%d%hhn", 1, &stored)};
    for (const auto& result : failures) {
        ASSERT_TRUE(std::holds_alternative<ghos::FormatFailure>(result));
        EXPECT_EQ("NSInvalidArgumentException", std::get<ghos::FormatFailure>(result).name);
        EXPECT_FALSE(std::get<ghos::FormatFailure>(result).reason.empty());
    }
    EXPECT_EQ(-1, stored);
}

}  // namespace
