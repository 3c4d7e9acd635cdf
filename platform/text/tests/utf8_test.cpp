#include "qan/text/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string text;
    bool valid;
};

TEST(Utf8, AcceptsWellFormedTextOnly) {
    const Case cases[] = {
        {"empty", "", true},
        {"ascii longer than a word", "plain ascii text, more than eight bytes", true},
        {"two, three and four bytes", "é中😀", true},
        {"non-ascii after a long ascii run", "abcdefghijklmnop中", true},
        {"largest code point", "\xf4\x8f\xbf\xbf", true},
        {"stray continuation byte", "abc\x80", false},
        {"invalid lead byte", "\xff", false},
        {"overlong two bytes", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"cut short at the end", "abcdefgh\xe4\xb8", false},
        {"bad byte inside a sequence", "\xe4\x41\xad", false},
        {"bad byte after a long ascii run", "abcdefghijklmnop\xfe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.valid, qan::text::isValidUtf8(c.text)) << c.name;
}

}  // namespace
