// File names of the installer disk image and what they say.

#include "StorvanePromotion/QANDmgFilenameParser.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

struct NameCase {
    std::optional<std::string> name;
    bool ok;
    int64_t format;
    std::optional<std::string> pkg, channel, hash;
    std::string reason;
    // Candidates the summary shows although the record does not keep them.
    std::string summaryPart = "";
};

TEST(QANDmgFilenameParser, ReadsTheFileNamesGrammar) {
    const std::optional<std::string> none;
    const NameCase cases[] = {
        {"macqan_1001_Ab3.dmg", true, 2, none, "1001", "Ab3", "OK_nopkg"},
        {"com.example.game_qaninstaller_1001_Ab3.dmg", true, 1, "com.example.game", "1001", "Ab3",
         "OK_withpkg"},
        {"macqan_10a1_Ab3.dmg", false, 0, none, none, none, "nopkg_invalid_ch_or_hash",
         "ch=10a1 hash=Ab3"},
        {"macqan_1001_Ab3.dmg.dmg", true, 2, none, "1001", "Ab3", "OK_nopkg"},
        {"macqan_1001_Ab3.DMG", false, 0, none, none, none, "not_dmg_suffix"},
        {"macqan_1001_Ab3 (1).dmg", true, 2, none, "1001", "Ab3", "OK_nopkg"},
        {"macqan_1001_Ab3(2).dmg", true, 2, none, "1001", "Ab3", "OK_nopkg"},
        {"macqan_1001_Ab3-2.dmg", true, 2, none, "1001", "Ab3", "OK_nopkg"},
        {"macqan_1001_Ab-12.dmg", true, 2, none, "1001", "Ab", "OK_nopkg"},
        {"macqan_1001_Ab-12345.dmg", true, 2, none, "1001", "Ab-12345", "OK_nopkg"},
        // The earliest blank is the first character: nothing is cut.
        {" macqan_1001_Ab3.dmg", false, 0, none, none, none, "no_format_match"},
        {std::string(), false, 0, none, none, none, "empty_filename"},
        {none, false, 0, none, none, none, "empty_filename"},
        {".dmg", false, 0, none, none, none, "empty_core_after_strip_dmg"},
        {".dmg.dmg.dmg.dmg.dmg", false, 0, none, none, none, "no_format_match"},
        {"macqan_1001.dmg", false, 0, none, none, none, "nopkg_missing_underscore"},
        {"macqan__Ab3.dmg", false, 0, none, none, none, "nopkg_invalid_ch_or_hash"},
        {"macqan_1001_A+b.dmg", false, 0, none, none, none, "nopkg_invalid_ch_or_hash"},
        {"other_1001_Ab3.dmg", false, 0, none, none, none, "no_format_match"},
        {"_qaninstaller_1001_Ab3.dmg", false, 0, none, none, none, "withpkg_empty_pkg"},
        {"com.x_qaninstaller_1001.dmg", false, 0, none, none, none, "withpkg_missing_underscore",
         "pkg=com.x ch=(nil)"},
        {"com.x_qaninstaller_1001_.dmg", false, 0, none, none, none, "withpkg_invalid_ch_or_hash",
         "pkg=com.x ch=1001 hash= "},
        {"com.x_qaninstaller_a_b_1001_Ab3.dmg", false, 0, none, none, none,
         "withpkg_invalid_ch_or_hash", "ch=a_b_1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        const QANPromotionSourceInfo info = QANDmgFilenameParser::parseFileName(c.name);
        EXPECT_EQ(info.parseOk, c.ok);
        EXPECT_EQ(info.dmgFormat, c.format);
        EXPECT_EQ(info.pkgName, c.pkg);
        EXPECT_EQ(info.channel, c.channel);
        EXPECT_EQ(info.hashId, c.hash);
        EXPECT_EQ(info.rawDmgFileName,
                  c.name && !c.name->empty() ? c.name : std::optional<std::string>());
        ASSERT_TRUE(info.parseSummary);
        EXPECT_TRUE(info.parseSummary->ends_with(" reason=" + c.reason)) << *info.parseSummary;
        EXPECT_NE(info.parseSummary->find(c.summaryPart), std::string::npos) << *info.parseSummary;
    }
}

TEST(QANDmgFilenameParser, RecognisesInstallerNames) {
    const struct {
        const char* name;
        bool installer;
    } cases[] = {{"macqan_1001_Ab3.dmg", true},  {"game_qaninstaller_1_x.dmg", true},
                 {"macqan_1001_Ab3.DMG", false}, {"Qandor.dmg", false},
                 {"macqan_notes.txt", false},    {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(QANDmgFilenameParser::looksLikeInstallerDmgFileName(c.name), c.installer)
            << c.name;
    }
}

}  // namespace
