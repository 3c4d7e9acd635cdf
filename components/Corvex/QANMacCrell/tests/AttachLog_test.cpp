#include "AttachLog.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using crell_facade::AttachLog;
using crell_facade::kAttachLogCapacity;

TEST(AttachLog, PairsComeFirstThenNewestLineFirst) {
    AttachLog log;
    log.prependLine("10:00:00 a\n");
    log.prependLine("10:00:01 b\n");
    log.setPair("user", "1");
    log.setPair("user", "2");
    log.setPair("mode", "dark");
    const std::string expected = "mode=dark\nuser=2\n10:00:01 b\n10:00:00 a\n";
    EXPECT_EQ(log.render(), expected);
    EXPECT_EQ(log.crashTimeView(), expected);
}

TEST(AttachLog, OldestLinesGoWholeWhenTheLogOutgrowsItsBound) {
    AttachLog log;
    const std::string line(1000, 'x');
    log.prependLine("first\n");
    for (size_t i = 0; i <= kAttachLogCapacity / line.size(); ++i) {
        log.prependLine(line + "\n");
    }
    log.prependLine("newest\n");
    const std::string text = log.render();
    EXPECT_LE(text.size(), kAttachLogCapacity);
    EXPECT_EQ(text.rfind("newest\n", 0), 0u);
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(log.crashTimeView(), text);
}

TEST(AttachLog, BoundCutsAtALineEnd) {
    const struct {
        std::string text;
        size_t capacity;
        std::string expected;
    } cases[] = {
        {"ab\ncd\n", 6, "ab\ncd\n"},
        {"ab\ncd\n", 5, "ab\n"},
        {"ab\ncd\n", 3, "ab\n"},
        {"abcdef\n", 4, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crell_facade::boundedToWholeLines(c.text, c.capacity), c.expected)
            << c.text << " / " << c.capacity;
    }
}

}  // namespace
