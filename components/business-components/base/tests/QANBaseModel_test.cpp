#include "KestromBase/QANBaseModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class EngineModel : public QANBaseModel {
  public:
    std::optional<std::string> imageVersion;
    std::optional<std::string> guid;
    int64_t count = 0;
    bool enabled = false;

  protected:
    void declareProperties(QANPropertyList& list) override {
        QANBaseModel::declareProperties(list);
        list.add("imageVersion", imageVersion);
        list.add("guid", guid);
        list.add("count", count);
        list.add("enabled", enabled);
    }
};

class GreyEngineModel : public EngineModel {
  public:
    std::optional<std::string> useDPIConfig;
    std::optional<std::string> cardid;
    std::vector<std::string> tags;
    std::optional<EngineModel> parent;

  protected:
    void declareProperties(QANPropertyList& list) override {
        EngineModel::declareProperties(list);
        list.add("useDPIConfig", useDPIConfig);
        list.add("cardid", cardid);
        list.add("tags", tags);
        list.add("parent", parent);
    }
};

class RenamedModel : public GreyEngineModel {
  public:
    QANPropertyKeyTable qan_additionalCustomPropertyMapper() const override {
        return {{"cardid", {"card_id"}}, {"imageVersion", {"img"}}};
    }
};

TEST(QANBaseModelTest, KeyRule) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"imageVersion", "image_version"},
        {"yEnginVersion", "y_engin_version"},
        {"ySentu36", "y_sentu36"},
        {"useDPIConfig", "use_d_p_i_config"},
        {"windowsDPIScale", "windows_d_p_i_scale"},
        {"hookNvForMiniProgram47", "hook_nv_for_mini_program47"},
        {"guid", "guid"},
        {"URL", "u_r_l"},
        {"Name", "name"},
        {"snake_case", "snake_case"},
        {"", ""},
        // Letters beyond ASCII: upper case (Lu) and title case (Lt) count, lower case does not.
        {"gr\u00FC\u00DFeM\u00DCNCHEN", "gr\u00FC\u00DFe_m_\u00FC_n_c_h_e_n"},
        {"\u00C9t\u00E9", "\u00E9t\u00E9"},
        {"a\u0394b", "a_\u03B4b"},
        {"x\u01C5y", "x_\u01C6y"},
        {"\u4E2D\u6587Name", "\u4E2D\u6587_name"},
        // Beyond the Basic Multilingual Plane a capital is two surrogate units: unchanged.
        {"a\U00010400b", "a\U00010400b"},
        {"bad\xFFX", "bad\xFF_x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANBaseModel::snakeCaseKeyForPropertyName(c.name), c.key) << c.name;
    }
}

TEST(QANBaseModelTest, TableCoversTheWholeChainAndKeepsSingleKeys) {
    const QANPropertyKeyTable table = GreyEngineModel().modelCustomPropertyMapper();
    const QANPropertyKeyTable expected = {
        {"imageVersion", {"image_version", "imageVersion"}},
        {"guid", {"guid"}},
        {"count", {"count"}},
        {"enabled", {"enabled"}},
        {"useDPIConfig", {"use_d_p_i_config", "useDPIConfig"}},
        {"cardid", {"cardid"}},
        {"tags", {"tags"}},
        {"parent", {"parent"}},
    };
    EXPECT_EQ(table, expected);
}

TEST(QANBaseModelTest, ExtraEntriesReplaceAutomaticOnes) {
    RenamedModel model;
    const QANPropertyKeyTable table = model.modelCustomPropertyMapper();
    EXPECT_EQ(table.at("cardid"), QANPropertyKeys{"card_id"});
    EXPECT_EQ(table.at("imageVersion"), QANPropertyKeys{"img"});

    ASSERT_TRUE(model.updateWithJSON(json{
        {"image_version", "auto"}, {"imageVersion", "name"}, {"img", "1.2"}, {"card_id", "c"}}));
    EXPECT_EQ(model.imageVersion, "1.2");
    EXPECT_EQ(model.cardid, "c");
    const json out = model.toJSON();
    EXPECT_EQ(out.value("img", ""), "1.2");
    EXPECT_FALSE(out.contains("image_version"));
    EXPECT_EQ(out.value("card_id", ""), "c");
}

TEST(QANBaseModelTest, ReadingPrefersSnakeKeyAndAcceptsPropertyName) {
    const struct {
        json input;
        std::optional<std::string> imageVersion;
    } cases[] = {
        {json{{"image_version", "a"}}, "a"},
        {json{{"imageVersion", "b"}}, "b"},
        {json{{"imageVersion", "b"}, {"image_version", "a"}}, "a"},
        {json{{"other", "x"}}, std::nullopt},
        {json{{"image_version", nullptr}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto model = QANBaseModel::modelWithJSON<EngineModel>(c.input);
        ASSERT_TRUE(model) << c.input.dump();
        EXPECT_EQ(model->imageVersion, c.imageVersion) << c.input.dump();
    }
}

TEST(QANBaseModelTest, WritingUsesSnakeKeysAndLeavesOutMissingValues) {
    GreyEngineModel model;
    model.imageVersion = "";
    model.count = 3;
    model.useDPIConfig = "on";
    model.tags = {"a", "b"};
    EngineModel parent;
    parent.guid = "g";
    model.parent = parent;

    const json expected = {
        {"image_version", ""}, {"count", 3},
        {"enabled", false},    {"use_d_p_i_config", "on"},
        {"tags", {"a", "b"}},  {"parent", {{"guid", "g"}, {"count", 0}, {"enabled", false}}}};
    EXPECT_EQ(model.toJSON(), expected);
    EXPECT_TRUE(model.toJSON()["count"].is_number_integer());
    EXPECT_TRUE(model.toJSON()["enabled"].is_boolean());
}

TEST(QANBaseModelTest, RoundTripThroughText) {
    GreyEngineModel model;
    model.imageVersion = "9";
    model.guid = "g";
    model.count = -4;
    model.enabled = true;
    model.cardid = "c";
    model.tags = {"x"};
    auto back = QANBaseModel::modelWithJSONString<GreyEngineModel>(model.toJSONString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJSON(), model.toJSON());
}

TEST(QANBaseModelTest, ValuesThatDoNotFitLeaveThePropertyUnchanged) {
    const struct {
        json input;
        int64_t count;
        bool enabled;
    } cases[] = {
        {json{{"count", "12"}, {"enabled", "true"}}, 12, true},
        {json{{"count", 7.9}, {"enabled", 1}}, 7, true},
        {json{{"count", "12abc"}, {"enabled", "maybe"}}, 5, false},
        {json{{"count", json::array()}, {"enabled", json::object()}}, 5, false},
        {json{{"count", 1e300}}, 5, false},
        {json{{"count", "1.5"}}, 5, false},
    };
    for (const auto& c : cases) {
        EngineModel model;
        model.count = 5;
        ASSERT_TRUE(model.updateWithJSON(c.input));
        EXPECT_EQ(model.count, c.count) << c.input.dump();
        EXPECT_EQ(model.enabled, c.enabled) << c.input.dump();
    }
}

TEST(QANBaseModelTest, NonObjectsAreRefused) {
    for (const char* text : {"[1,2]", "\"text\"", "not json", "", "{\"guid\":"}) {
        EXPECT_FALSE(QANBaseModel::modelWithJSONString<EngineModel>(text)) << text;
    }
    GreyEngineModel model;
    model.tags = {"kept"};
    ASSERT_TRUE(model.updateWithJSON(json{{"tags", {"a", 3, json::object()}}}));
    EXPECT_EQ(model.tags, std::vector<std::string>{"kept"});
}

}  // namespace
