#include "qan/defaults/defaults.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

namespace {
namespace fs = std::filesystem;
using qan::defaults::Array;
using qan::defaults::Bytes;
using qan::defaults::Defaults;
using qan::defaults::Dictionary;
using qan::defaults::Value;
using qan::testsupport::TestRoot;

constexpr const char* kDomain = "com.velmora.qanmac.test";

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(Defaults, MissingDomainIsEmpty) {
    TestRoot root;
    auto loaded = Defaults::load(kDomain);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded.value().empty());
}

TEST(Defaults, EveryValueTypeSurvivesARoundTrip) {
    TestRoot root;
    Bytes allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<std::uint8_t>(i));
    const Dictionary values = {
        {"true", true},
        {"false", false},
        {"zero", std::int64_t{0}},
        {"negative", std::int64_t{-42}},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"unsigned32", std::numeric_limits<std::uint32_t>::max()},
        {"real", 3.25},
        {"negativeReal", -1e-9},
        {"text", "hello"},
        {"emptyText", ""},
        {"markup", "<a href=\"x\">&amp;</a>"},
        {"unicode", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
        {"bytes", allBytes},
        {"emptyBytes", Bytes{}},
        {"array", Array{1, "two", 3.5, Array{false}}},
        {"emptyArray", Array{}},
        {"dict", Dictionary{{"inner", Dictionary{{"deep", std::int64_t{1}}}}, {"k", "v"}}},
        {"emptyDict", Dictionary{}},
        {"key with spaces & <markup>", "ok"},
    };
    ASSERT_TRUE(Defaults::save(kDomain, values));
    auto loaded = Defaults::load(kDomain);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value().size(), values.size());
    for (const auto& [key, value] : values) {
        auto it = loaded.value().find(key);
        ASSERT_NE(it, loaded.value().end()) << key;
        EXPECT_TRUE(it->second == value) << key;
    }
    const std::string xml = readFile(Defaults::fileFor(kDomain));
    EXPECT_NE(xml.find("<plist"), std::string::npos);  // XML, not binary
}

TEST(Defaults, FileLivesInPreferencesAndSaveReplacesWholeDomain) {
    TestRoot root;
    EXPECT_EQ(Defaults::fileFor(kDomain),
              qan::paths::preferences() / (std::string(kDomain) + ".plist"));
    ASSERT_TRUE(Defaults::save(kDomain, {{"a", 1}, {"b", 2}}));
    ASSERT_TRUE(Defaults::save(kDomain, {{"c", 3}}));
    auto loaded = Defaults::load(kDomain);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded.value() == (Dictionary{{"c", 3}}));
    // Only the domain file is left behind: no temporary files.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(qan::paths::preferences()))
        files.push_back(entry.path());
    EXPECT_EQ(files, (std::vector<fs::path>{Defaults::fileFor(kDomain)}));
}

TEST(Defaults, RemoveDeletesTheDomain) {
    TestRoot root;
    ASSERT_TRUE(Defaults::save(kDomain, {{"a", true}}));
    ASSERT_TRUE(Defaults::remove(kDomain));
    EXPECT_FALSE(fs::exists(Defaults::fileFor(kDomain)));
    auto loaded = Defaults::load(kDomain);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded.value().empty());
    EXPECT_TRUE(Defaults::remove(kDomain));  // already gone
}

struct CorruptCase {
    const char* what;
    std::string contents;
};

TEST(Defaults, CorruptFileIsAnErrorAndStaysUntouched) {
    const CorruptCase cases[] = {
        {"empty", ""},
        {"not xml", "garbage \x01\x02"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1"},
        {"not a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"date value",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>d</key>"
         "<date>2020-01-01T00:00:00Z</date></dict></plist>"},
    };
    for (const auto& c : cases) {
        TestRoot root;
        const fs::path file = Defaults::fileFor(kDomain);
        writeFile(file, c.contents);
        auto loaded = Defaults::load(kDomain);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_FALSE(loaded.error().empty()) << c.what;
        EXPECT_TRUE(loaded.value().empty()) << c.what;
        EXPECT_EQ(readFile(file), c.contents) << c.what;
    }
}

TEST(Defaults, DeeplyNestedFileIsRefused) {
    TestRoot root;
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (int i = 0; i < 200; ++i) xml += "<array>";
    for (int i = 0; i < 200; ++i) xml += "</array>";
    xml += "</dict></plist>";
    writeFile(Defaults::fileFor(kDomain), xml);
    EXPECT_FALSE(Defaults::load(kDomain));
}

TEST(Defaults, BadDomainNamesAreRefusedWithoutTouchingFiles) {
    TestRoot root;
    for (const std::string& domain :
         {std::string(), std::string("."), std::string(".."), std::string("../escape"),
          std::string("a/b"), std::string("a\0b", 3)}) {
        EXPECT_TRUE(Defaults::fileFor(domain).empty()) << domain;
        EXPECT_FALSE(Defaults::load(domain)) << domain;
        EXPECT_FALSE(Defaults::save(domain, {{"a", 1}})) << domain;
        EXPECT_FALSE(Defaults::remove(domain)) << domain;
    }
    EXPECT_FALSE(fs::exists(qan::paths::preferences()));
}

TEST(Defaults, UnsavableValueLeavesTheOldFile) {
    TestRoot root;
    ASSERT_TRUE(Defaults::save(kDomain, {{"a", 1}}));
    const std::string before = readFile(Defaults::fileFor(kDomain));
    auto saved = Defaults::save(kDomain, {{"a", std::string("nul\0inside", 10)}});
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.error().empty());
    EXPECT_EQ(readFile(Defaults::fileFor(kDomain)), before);
}

TEST(Defaults, SaveThatCannotReplaceReportsAndLeavesNoTemporary) {
    TestRoot root;
    // A folder where the domain file belongs: neither readable as a plist nor replaceable.
    const fs::path file = Defaults::fileFor(kDomain);
    fs::create_directories(file / "keep");
    EXPECT_FALSE(Defaults::load(kDomain));
    auto saved = Defaults::save(kDomain, {{"a", 2}});
    EXPECT_FALSE(saved);
    EXPECT_NE(saved.error().find(file.filename().string()), std::string::npos) << saved.error();
    EXPECT_TRUE(fs::exists(file / "keep"));
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(qan::paths::preferences()))
        left.push_back(entry.path());
    EXPECT_EQ(left, (std::vector<fs::path>{file}));
}

}  // namespace
