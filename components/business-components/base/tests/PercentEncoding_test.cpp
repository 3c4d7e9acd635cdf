#include "KestromBase/PercentEncoding.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(PercentEncodingTest, KeepsLettersDigitsAndTheGivenCharacters) {
    struct Case {
        std::string text;
        std::string keep;
        std::string encoded;
    };
    const Case cases[] = {
        {"", "-._~", ""},
        {"AZaz09-._~", "-._~", "AZaz09-._~"},
        {"a b&c=d?e#f/g", "-._~", "a%20b%26c%3Dd%3Fe%23f%2Fg"},
        {"/x y/z", "-._~/", "/x%20y/z"},
        {"\xE4\xB8\xAD", "-._~", "%E4%B8%AD"},
        {std::string("a\0b", 3), std::string("-._~\0", 5), "a%00b"},
        {"100%", "-._~", "100%25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrom::percentEncoded(c.text, c.keep), c.encoded) << c.text;
    }
    EXPECT_EQ(kestrom::percentEncoded("k v~"), "k%20v~");
}

// Bytes above 0x7F are letters in some single-byte locales; they must be escaped anyway.
TEST(PercentEncodingTest, HighBytesAreEscapedWhateverTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char* locale : {"C", "C.UTF-8", "en_US.ISO-8859-1", "de_DE.ISO-8859-1"}) {
        if (!std::setlocale(LC_ALL, locale)) continue;
        EXPECT_EQ(kestrom::percentEncoded("\xE9t\xE9"), "%E9t%E9") << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
