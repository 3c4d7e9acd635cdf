#include "QANMacLoderoConfig/QANMacLoderoConfigC.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLoderoConfig/testing/ConfigReset.h"
#include "facade_log_fixture.h"

namespace {

using qanfacade::testing::FacadeTest;

struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using Copy = std::unique_ptr<char, FreeText>;

std::string orNull(const Copy& copy) { return copy ? copy.get() : "<null>"; }

class QANMacLoderoConfigCTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        server_.reply({
            {{"key", "big"}, {"value", "4294967298"}},
            {{"key", "negative"}, {"value", "-7"}},
            {{"key", "name"}, {"value", "qandor"}},
            {{"key", "list"}, {"value", "[3]"}},
            {{"key", "map"}, {"value", "{\"a\":1}"}},
            {{"key", "on"}, {"value", ""}, {"switch", 1}},
        });
        server_.install();
        QANMacLoderoConfigC_Setup("user", "sentu", true, "10001", "key");
        QANMacLoderoConfig::sharedInstance().ferrantSDK()->waitForPendingEvents();
    }
    void TearDown() override {
        qanmac_lodero::testing::resetConfig();
        FacadeTest::TearDown();
    }
};

TEST_F(QANMacLoderoConfigCTest, ScalarFormsForwardAndCutIntegersToTheirLow32Bits) {
    EXPECT_EQ(2, QANMacLoderoConfigC_IntValueWithKey("big", 0));
    EXPECT_EQ(-7, QANMacLoderoConfigC_IntValueWithKey("negative", 0));
    EXPECT_EQ(11, QANMacLoderoConfigC_IntValueWithKey("missing", 11));
    EXPECT_EQ(11, QANMacLoderoConfigC_IntValueWithKey(nullptr, 11));
    EXPECT_TRUE(QANMacLoderoConfigC_IsSwitchOn("on", false));
    EXPECT_FLOAT_EQ(2.5F, QANMacLoderoConfigC_FloatValueWithKey("missing", 2.5F));
    EXPECT_TRUE(QANMacLoderoConfigC_HasConfigInfoWithKey("name"));
    EXPECT_FALSE(QANMacLoderoConfigC_HasConfigInfoWithKey(nullptr));
}

struct TextCase {
    const char* key;
    const char* defaultText;
    const char* kept;    // what the kept form answers
    const char* copied;  // what the copy form answers; nullptr for null
};

struct TextForm {
    const char* name;
    const char* (*kept)(const char*, const char*);
    char* (*copy)(const char*, const char*);
    std::vector<TextCase> cases;
};

TEST_F(QANMacLoderoConfigCTest, TextFormsAnswerKeptTextsOrOwnedCopies) {
    const std::vector<TextForm> forms = {
        {"string",
         QANMacLoderoConfigC_StringValueWithKey,
         QANMacLoderoConfigC_StringValueWithKey_Copy,
         {{"name", "d", "qandor", "qandor"},
          {"missing", "d", "d", "d"},
          {"missing", nullptr, "", ""}}},
        {"array",
         QANMacLoderoConfigC_ArrayValueWithKey,
         QANMacLoderoConfigC_ArrayValueWithKey_Copy,
         {{"list", nullptr, "[3]", "[3]"},
          {"missing", "[1,2]", "[1,2]", "[1,2]"},
          {"missing", " [1, 2] ", "[1,2]", "[1,2]"},
          {"missing", nullptr, "", nullptr},
          {"missing", "not json", "", nullptr},
          {"map", nullptr, "", nullptr}}},
        {"map",
         QANMacLoderoConfigC_MapValueWithKey,
         QANMacLoderoConfigC_MapValueWithKey_Copy,
         {{"map", nullptr, "{\"a\":1}", "{\"a\":1}"},
          {"missing", "{\"b\":[2]}", "{\"b\":[2]}", "{\"b\":[2]}"},
          {"missing", nullptr, "", nullptr},
          {"list", nullptr, "", nullptr}}},
    };
    for (const auto& form : forms) {
        for (const auto& c : form.cases) {
            SCOPED_TRACE(std::string(form.name) + " " + c.key + " default " +
                         (c.defaultText ? c.defaultText : "<null>"));
            EXPECT_STREQ(c.kept, form.kept(c.key, c.defaultText));
            EXPECT_EQ(c.copied ? c.copied : "<null>",
                      orNull(Copy(form.copy(c.key, c.defaultText))));
        }
    }
}

TEST_F(QANMacLoderoConfigCTest, AKeptTextLastsUntilTheNextCallOfItsFunction) {
    const char* name = QANMacLoderoConfigC_StringValueWithKey("name", "");
    const char* list = QANMacLoderoConfigC_ArrayValueWithKey("list", nullptr);
    EXPECT_STREQ("qandor", name);
    EXPECT_STREQ("[3]", list);
}

TEST(QANMacLoderoConfigCStrings, StringOrNilMapsNullToNone) {
    EXPECT_EQ(std::nullopt, QANMacLoderoConfig::qan_loderoConfigC_stringOrNil(nullptr));
    EXPECT_EQ("", QANMacLoderoConfig::qan_loderoConfigC_stringOrNil(""));
    EXPECT_EQ("x", QANMacLoderoConfig::qan_loderoConfigC_stringOrNil("x"));
}

}  // namespace
