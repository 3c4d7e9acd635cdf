#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KestromEnv/QANAppConfigJSON.h"
#include "KestromEnv/QANConfigFile.h"
#include "KestromEnv/QANDPIConfig.h"

namespace {

using json = nlohmann::json;

TEST(QANAppConfigRecordsTest, CamelCaseAndSnakeCaseDocumentsFillTheSameRecord) {
    const json snake = {{"screen_dimension", 6.5},
                        {"default_physical_resolution", 3},
                        {"aspect_ratio", {16, 9}},
                        {"use_d_p_i_config", true},
                        {"feature_config", {{"is_show_keymap_sidebar", 1}}},
                        {"camera_config", {{"front", {{"id", 1}}}}}};
    const json camel = {{"screenDimension", 6.5},
                        {"defaultPhysicalResolution", 3},
                        {"aspectRatio", {16, 9}},
                        {"useDPIConfig", true},
                        {"featureConfig", {{"isShowKeymapSidebar", 1}}},
                        {"cameraConfig", {{"front", {{"id", 1}}}}}};
    auto fromSnake = QANBaseModel::modelWithJSON<QANAppConfigJSON>(snake);
    auto fromCamel = QANBaseModel::modelWithJSON<QANAppConfigJSON>(camel);
    ASSERT_TRUE(fromSnake && fromCamel);
    EXPECT_EQ(fromSnake->toJSON(), fromCamel->toJSON());
    EXPECT_EQ(fromSnake->toJSON(), snake);
    EXPECT_DOUBLE_EQ(fromCamel->screenDimension->doubleValue(), 6.5);
    EXPECT_TRUE(fromCamel->useDPIConfig->boolValue());
    EXPECT_EQ(fromCamel->featureConfig->isShowKeymapSidebar->integerValue(), 1);
    EXPECT_FALSE(fromCamel->rotation);
}

TEST(QANAppConfigRecordsTest, KeysFollowTheSnakeCaseRule) {
    QANAppConfigJSON display;
    display.highRefreshGuideID = 1;
    display.useDPIConfig = 1;
    QANConfigFile engine;
    engine.isLoadPFW = 1;
    engine.hookNvForMiniProgram47 = 0;
    QANDPIConfig dpi;
    dpi.windowsDPIScale = 1.25;
    EXPECT_EQ(display.toJSON(), (json{{"high_refresh_guide_i_d", 1}, {"use_d_p_i_config", 1}}));
    EXPECT_EQ(engine.toJSON(), (json{{"is_load_p_f_w", 1}, {"hook_nv_for_mini_program47", 0}}));
    EXPECT_EQ(dpi.toJSON(), (json{{"windows_d_p_i_scale", 1.25}}));
}

TEST(QANAppConfigRecordsTest, ListsOfRecordsBecomeRecords) {
    const json display = {
        {"function_config",
         {{"button_configs", {{{"key", 7}, {"title", "Back"}, {"need_template", true}}}},
          {"breadmenu_gray_config", {{{"item_id", 3}, {"need_gray", 1}}}},
          {"titlebar_config", {{"items", {"a", "b"}}}}}}};
    auto config = QANBaseModel::modelWithJSON<QANAppConfigJSON>(display);
    ASSERT_TRUE(config && config->functionConfig && config->functionConfig->buttonConfigs);
    const auto& button = config->functionConfig->buttonConfigs->at(0);
    EXPECT_EQ(button.key->integerValue(), 7);
    EXPECT_EQ(button.title, "Back");
    EXPECT_EQ(button.needTemplate, true);
    EXPECT_EQ(config->functionConfig->breadmenuGrayConfig->at(0).itemId->integerValue(), 3);
    EXPECT_EQ(config->functionConfig->titlebarConfig->items->size(), 2u);

    const json engine = {
        {"video_key_array",
         {{{"activity_name", "Main"},
           {"key_array",
            {{{"key_event_code", 62},
              {"percentage_x", 0.5},
              {"use_interception_action_down", true}}}}}}},
        {"virtual_btn_config", {{{"page_id", "p1"}, {"show_v_btn_delay_time", 300}}}},
        {"file_manager_page_name", {{{"page_name", "Files"}, {"auto_refresh_page", 1}}}},
        {"file_save_config", {{"file_save_path", {"/sdcard/DCIM"}}}},
        {"multipane", {{"enable", 1}, {"orientation", "landscape"}}},
        {"is_use_fake_camera", 1}};
    auto configFile = QANBaseModel::modelWithJSON<QANConfigFile>(engine);
    ASSERT_TRUE(configFile && configFile->videoKeyArray);
    const auto& key = configFile->videoKeyArray->at(0).keyArray->at(0);
    EXPECT_EQ(key.keyEventCode->integerValue(), 62);
    EXPECT_DOUBLE_EQ(key.percentageX->doubleValue(), 0.5);
    EXPECT_EQ(key.useInterceptionActionDown, true);
    EXPECT_EQ(configFile->virtualBtnConfig->at(0).showVBtnDelayTime->integerValue(), 300);
    EXPECT_EQ(configFile->fileManagerPageName->at(0).pageName, "Files");
    EXPECT_EQ(configFile->multipane->orientation, "landscape");
    EXPECT_TRUE(configFile->isUseFakeCamera->boolValue());
    EXPECT_EQ(configFile->toJSON(), engine);

    auto dpi = QANBaseModel::modelWithJSON<QANDPIConfig>(
        json{{"dpi_map",
              {{{"windows_max_d_p_i", 144}, {"aosp_d_p_i", 320}, {"windows_mini_d_p_i", 96}}}}});
    ASSERT_TRUE(dpi && dpi->dpiMap);
    EXPECT_EQ(dpi->dpiMap->at(0).aospDPI->integerValue(), 320);
}

TEST(QANAppConfigRecordsTest, NumbersKeepTheirKindAndRefuseOtherText) {
    struct Case {
        json value;
        bool fits;
        std::string description;
    };
    const std::vector<Case> cases = {{7, true, "7"},     {7.17, true, "7.17"},
                                     {true, true, "1"},  {"16", true, "16"},
                                     {"abc", false, ""}, {json::array(), false, ""}};
    for (const auto& c : cases) {
        auto number = QANNumber::fromJSON(c.value);
        EXPECT_EQ(number.has_value(), c.fits) << c.value.dump();
        if (number) {
            EXPECT_EQ(number->description(), c.description);
        }
    }
    // A member of the wrong kind leaves the property without a value.
    auto config = QANBaseModel::modelWithJSON<QANAppConfigJSON>(json{{"rotation", "left"}});
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->rotation);
}

TEST(QANButtonConfigModelTest, FromDictionary) {
    auto button =
        QANButtonConfigModel::modelWithKey(4, json{{"title", "Volume"},
                                                   {"iconName", "vol"},
                                                   {"type", 2},
                                                   {"detailWidth", "120"},
                                                   {"keyEquivalent", ""},
                                                   {"alternateIconUrl", "https://x/alt.png"},
                                                   {"needTemplate", 1}});
    EXPECT_EQ(button.key->integerValue(), 4);
    EXPECT_EQ(button.title, "Volume");
    EXPECT_EQ(button.iconName, "vol");
    EXPECT_EQ(button.type->integerValue(), 2);
    EXPECT_EQ(button.detailWidth->integerValue(), 120);
    EXPECT_FALSE(button.keyEquivalent);
    EXPECT_FALSE(button.alternateIconUrl);
    EXPECT_EQ(button.needTemplate, true);

    auto bare = QANButtonConfigModel::modelWithKey(5, json::object());
    EXPECT_EQ(bare.type->integerValue(), 0);
    EXPECT_EQ(bare.detailWidth->integerValue(), 0);
    EXPECT_EQ(bare.needTemplate, false);
    EXPECT_EQ(QANButtonConfigModel::modelWithKey(6, json{{"keyEquivalent", "k"}}).keyEquivalent,
              "k");
}

TEST(QANButtonConfigModelTest, UpdateFromModelOnlyForTheSameKey) {
    auto mine = QANButtonConfigModel::modelWithKey(
        1, json{{"title", "Old"}, {"iconName", "icon"}, {"detailWidth", 80}, {"type", 3}});
    auto other =
        QANButtonConfigModel::modelWithKey(2, json{{"title", "Other"}, {"detailWidth", 200}});
    mine.updateFromModel(other);
    EXPECT_EQ(mine.title, "Old");

    auto same = QANButtonConfigModel::modelWithKey(1, json{{"title", "New"},
                                                           {"iconName", "changed"},
                                                           {"detailWidth", 0},
                                                           {"type", 9},
                                                           {"iconUrl", "https://x/i.png"},
                                                           {"detail", "d"},
                                                           {"needTemplate", true}});
    mine.updateFromModel(same);
    EXPECT_EQ(mine.title, "New");
    EXPECT_EQ(mine.iconUrl, "https://x/i.png");
    EXPECT_EQ(mine.detail, "d");
    EXPECT_EQ(mine.needTemplate, true);
    EXPECT_EQ(mine.detailWidth->integerValue(), 80);  // 0 keeps the width
    EXPECT_EQ(mine.iconName, "icon");
    EXPECT_EQ(mine.type->integerValue(), 3);

    same.detailWidth = 150;
    mine.updateFromModel(same);
    EXPECT_EQ(mine.detailWidth->integerValue(), 150);
}

TEST(QANButtonConfigModelTest, DeepCopyAndDescription) {
    std::map<int64_t, QANButtonConfigModel> buttons = {
        {1, QANButtonConfigModel::modelWithKey(1, json{{"title", "A"}})}};
    auto copies = QANButtonConfigModel::deepCopyButtonConfigs(buttons);
    copies.at(1).title = "B";
    EXPECT_EQ(buttons.at(1).title, "A");

    auto text = buttons.at(1).description();
    EXPECT_EQ(text.rfind("<QANButtonConfigModel: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(", key=1, title=A, type=0, iconUrl=(null), detail=(null), needTemplate=0, "
                        "detailWidth=0>"),
              std::string::npos)
        << text;
}

}  // namespace
