// The promotion record in the store's user defaults.

#include "StorvanePromotion/QANPromotionSourceInfo.h"

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANStoreDefaults.h"
#include "StorvanePromotion/QANDmgFilenameParser.h"

namespace {

using qan::defaults::Dictionary;
using storvane::testing::StoreTestEnvironment;

TEST(QANPromotionSourceInfo, SurvivesTheUserDefaultsAndIsRemovedWhole) {
    StoreTestEnvironment env;
    QANPromotionSourceInfo info =
        QANDmgFilenameParser::parseFileName("com.example.game_qaninstaller_1001_Ab3.dmg");
    info.rawDmgFilePath = "/Volumes/Qandor/com.example.game_qaninstaller_1001_Ab3.dmg";
    info.installTimestamp = 1700000000.5;
    ASSERT_TRUE(info.saveToUserDefaults());

    const auto loaded = QANPromotionSourceInfo::loadFromUserDefaults();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->toDictionary(), info.toDictionary());
    EXPECT_FALSE(loaded->parseSummary) << "the summary is not stored";
    EXPECT_TRUE(loaded->isWithPkgFormat());
    EXPECT_TRUE(loaded->needsRemoteFetch());
    EXPECT_EQ(loaded->debugDescription(),
              "<QANPromotionSourceInfo raw=com.example.game_qaninstaller_1001_Ab3.dmg parse_ok=1 "
              "fmt=1 pkg=com.example.game ch=1001 hash=Ab3 consumed=0>");

    QANPromotionSourceInfo::removeFromUserDefaults();
    EXPECT_FALSE(QANPromotionSourceInfo::loadFromUserDefaults());
}

TEST(QANPromotionSourceInfo, StoredValuesOfTheWrongTypeReadAsEmpty) {
    StoreTestEnvironment env;
    const Dictionary stored = {{"raw_file_name", int64_t{5}}, {"parse_ok", "yes"},
                               {"dmg_format", 1.0},           {"channel", "1001"},
                               {"hash_id", Dictionary{}},     {"consumed", int64_t{1}},
                               {"install_ts", "yesterday"}};
    ASSERT_TRUE(QANStoreDefaults::standard().setObject(stored, "QANPromotionSourceInfo"));
    const auto loaded = QANPromotionSourceInfo::loadFromUserDefaults();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->rawDmgFileName);
    EXPECT_FALSE(loaded->parseOk);
    EXPECT_EQ(loaded->dmgFormat, 1);
    EXPECT_EQ(loaded->channel, "1001");
    EXPECT_FALSE(loaded->hashId);
    EXPECT_TRUE(loaded->consumed);
    EXPECT_EQ(loaded->installTimestamp, 0);
    EXPECT_FALSE(loaded->needsRemoteFetch());
    EXPECT_EQ(loaded->debugDescription(),
              "<QANPromotionSourceInfo raw=(nil) parse_ok=0 fmt=1 pkg=(nil) ch=1001 hash=(nil) "
              "consumed=1>");

    // An empty dictionary or another type is no record.
    for (const qan::defaults::Value& value :
         {qan::defaults::Value(Dictionary{}), qan::defaults::Value("text")}) {
        ASSERT_TRUE(QANStoreDefaults::standard().setObject(value, "QANPromotionSourceInfo"));
        EXPECT_FALSE(QANPromotionSourceInfo::loadFromUserDefaults());
    }
}

}  // namespace
