#include "tessel/StorePath.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TesselApiFixture.h"
#include "tessel/Tessel.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

TEST(StorePath, Md5IsLowercaseHex) {
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5("a/b"), md5(std::string("a/b")));
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StorePath, RecognisesPathUnsafeIdentifiers) {
    struct Case {
        std::string id;
        bool unsafe;
    };
    const Case cases[] = {
        {"plain.id-1", false},
        {"a/b", true},
        {"a\\b", true},
        {"a:b", true},
        {"a*b", true},
        {"a?b", true},
        {"a\"b", true},
        {"a<b", true},
        {"a>b", true},
        {"a|b", true},
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isPathUnsafe(c.id), c.unsafe);
    }
}

using StorePathRoots = testing::TesselLibraryTest;

TEST_F(StorePathRoots, BuildsFileNamesAndKeysUnderTheRoots) {
    const std::string base = dir("base");
    Tessel::initializeTessel(base);
    const std::string other = dir("other");

    EXPECT_EQ(mappedKVPathWithID("settings"), base + "/settings");
    EXPECT_EQ(crcPathWithPath(mappedKVPathWithID("settings")), base + "/settings.crc");
    EXPECT_EQ(mappedKVPathWithID("a/b"), base + "/specialCharacter/" + md5("a/b"));
    EXPECT_TRUE(fs::is_directory(base + "/specialCharacter"));
    EXPECT_EQ(mappedKVPathWithID("a/b", other), other + "/specialCharacter/" + md5("a/b"));
    EXPECT_TRUE(fs::is_directory(other + "/specialCharacter"));

    EXPECT_EQ(mmapedKVKey("settings"), md5(base + "/settings"));
    EXPECT_EQ(mmapedKVKey("settings", other), md5(other + "/settings"));
    EXPECT_EQ(legacyMmapedKVKey("settings"), "settings");
    EXPECT_EQ(legacyMmapedKVKey("settings", base), "settings");
    EXPECT_EQ(legacyMmapedKVKey("settings", other), md5(other + "/settings"));
}

}  // namespace
}  // namespace tessel
