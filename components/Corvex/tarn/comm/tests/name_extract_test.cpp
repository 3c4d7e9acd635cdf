#include "tarn/comm/name_extract.h"

#include <string.h>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ExtractFileName, CutsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/src/a/Conn.m", "Conn.m"},
        {"Conn.m", "Conn.m"},
        {"src/", "src/"},
        {"C:\\src\\a.cc", "a.cc"},
        {"a\\b/c.cc", "b/c.cc"},
        {"", ""},
        {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_STREQ(ExtractFileName(nullptr), "");
}

TEST(ExtractFunctionName, KeepsTheBareName) {
    struct Case {
        const char* source;
        size_t size;
        const char* name;
    };
    const Case cases[] = {
        {"void Foo::Bar(int)", 64, "Bar"},
        {"-[Foo bar:baz:]", 64, "bar"},
        {"-[Foo bar]", 64, "bar"},
        {"void f(std::string)", 64, "void f(std::string)"},
        {"f(", 64, "f("},
        {"void Foo::Bar(int)", 4, "Bar"},
        {"void Foo::Bar(int)", 3, "Ba"},
        {"plain", 64, "plain"},
        {"void f(std::string)", 5, "void"},
    };
    for (const Case& c : cases) {
        char out[64];
        memset(out, '#', sizeof(out));
        ExtractFunctionName(c.source, out, c.size);
        EXPECT_STREQ(out, c.name) << c.source << " into " << c.size;
    }
}

TEST(ExtractFunctionName, LeavesTheDestinationAloneWithoutSourceOrRoom) {
    char out[8] = "keep";
    ExtractFunctionName(nullptr, out, sizeof(out));
    EXPECT_STREQ(out, "keep");
    ExtractFunctionName("void Foo::Bar(int)", out, 0);
    EXPECT_STREQ(out, "keep");
}

}  // namespace
