#include "KestromEnv/QANAppConfigManager.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EnvTestFixture.h"
#include "KestromEnv/QANAppConfigResponseParser.h"
#include "qan/dispatch/main_loop.h"

namespace {

using env_test::EnvTest;
using json = nlohmann::json;

json item(const std::string& group, std::optional<json> configfile, std::optional<json> appconfig) {
    json pairs = json::array();
    if (configfile) pairs.push_back({{"key", "configfile"}, {"value", configfile->dump()}});
    if (appconfig) pairs.push_back({{"key", "appconfigjson"}, {"value", appconfig->dump()}});
    return {{"group", group}, {"key_values", pairs}};
}

json response(std::vector<json> items) {
    return {{"ret_code", 0}, {"ret_msg", "ok"}, {"config", {{"app_id", "a1"}, {"items", items}}}};
}

class QANAppConfigManagerTest : public EnvTest {
  protected:
    struct Pending {
        json body;
        std::function<void(const json&, const json&)> success;
        std::function<void(const QANError&)> failure;
    };
    struct Delayed {
        std::chrono::seconds delay;
        std::function<void()> task;
    };

    QANAppConfigManager& manager(std::function<int64_t()> timeout = [] { return int64_t{3}; }) {
        QANAppConfigManager::Environment env;
        env.send = [this](const json& body, auto success, auto failure) {
            pending_.push_back({body, success, failure});
        };
        env.requestTimeoutSec = std::move(timeout);
        env.envInfo = [] { return json{{"platform", 3}}; };
        env.settings = settings_.get();
        env.after = [this](std::chrono::seconds delay, std::function<void()> task) {
            delayed_.push_back({delay, std::move(task)});
        };
        env.applicationSupport = root_.path() / "support";
        manager_ = std::make_unique<QANAppConfigManager>(std::move(env));
        return *manager_;
    }

    void writeLocalFile(const std::string& package, const json& keyValues) {
        auto file = manager_->getMainBundleDir() / (package + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << json{{"conf_json", keyValues.dump()}}.dump();
    }

    std::vector<Pending> pending_;
    std::vector<Delayed> delayed_;
    std::unique_ptr<QANAppConfigManager> manager_;
};

TEST_F(QANAppConfigManagerTest, EffectiveTimeout) {
    const std::vector<std::pair<int64_t, int64_t>> cases = {{0, 1}, {1, 1}, {-4, 1},
                                                            {2, 2}, {5, 5}, {3, 3}};
    for (const auto& [configured, effective] : cases) {
        delayed_.clear();
        manager([configured = configured] { return configured; }).getConfigFromHTTP({"p"}, nullptr);
        ASSERT_EQ(delayed_.size(), 1u);
        EXPECT_EQ(delayed_[0].delay.count(), effective) << configured;
    }
}

TEST_F(QANAppConfigManagerTest, RequestBodyAndTimelyAnswer) {
    auto& config = manager();
    std::vector<bool> outcomes;
    config.getConfigFromHTTP({"com.a", "com.b"}, [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_EQ(pending_.size(), 1u);
    EXPECT_EQ(pending_[0].body, (json{{"android", "Android13"},
                                      {"env_info", {{"platform", 3}}},
                                      {"groups", {"com.a", "com.b"}}}));
    pending_[0].success(
        response({item("com.a", json{{"is_use_fake_camera", 1}}, json{{"rotation", 3}})}),
        json::object());
    qan::dispatch::mainLoop().runUntilIdle();
    delayed_[0].task();  // the time-out after the answer changes nothing
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_TRUE(config.enableUseFakeCameraForPackage("com.a"));
    EXPECT_EQ(config.rotationForPackage("com.a"), 0);
    EXPECT_EQ(settings_->valueForKey("appconfigjson", "com.a"), (json{{"rotation", 3}}));
    EXPECT_FALSE(settings_->valueForKey("appconfigjson", "com.b"));
}

TEST_F(QANAppConfigManagerTest, LateAnswerStillSavedAfterTheTimeOutSaidNo) {
    auto& config = manager();
    std::vector<bool> outcomes;
    config.getConfigFromHTTP({"com.a"}, [&](bool ok) { outcomes.push_back(ok); });
    delayed_[0].task();
    pending_[0].success(response({item("com.a", std::nullopt, json{{"aspect_ratio", {16, 9}}})}),
                        json::object());
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(config.recommendAspectRatioForPackage("com.a"), "16:9");
}

TEST_F(QANAppConfigManagerTest, BackendFailureAnswersNoAndKeepsWhatWasStored) {
    auto& config = manager();
    config.saveAppConfigJson(json{{"rotation", 1}}, "com.a");
    std::vector<bool> outcomes;
    config.getConfigFromHTTP({"com.a"}, [&](bool ok) { outcomes.push_back(ok); });
    pending_[0].failure(QANError{"QANMacHttp", -1001, "timed out"});
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(config.rotationForPackage("com.a"), 1);
}

TEST_F(QANAppConfigManagerTest, BrokenDocumentSkipsOnlyItself) {
    auto& config = manager();
    json broken = {
        {"group", "com.a"},
        {"key_values",
         {{{"key", "configfile"}, {"value", "{not json"}},
          {{"key", "appconfigjson"}, {"value", json{{"screen_dimension", 6.1}}.dump()}}}}};
    config.handleConfigResponse(response({broken}), {"com.a"});
    EXPECT_FALSE(config.configFileForPackageName("com.a"));
    EXPECT_FLOAT_EQ(config.screenDimensionForPackage("com.a"), 6.1F);
}

TEST_F(QANAppConfigManagerTest, PerPackageQueries) {
    auto& config = manager();
    struct Case {
        json document;
        std::optional<int64_t> resolution;
        int32_t rotation;
        std::optional<std::string> ratio;
        int64_t disableOrientation;
        float dimension;
    };
    const std::vector<Case> cases = {
        {json::object(), std::nullopt, -1, std::nullopt, 0, 7.17F},
        {{{"default_physical_resolution", 1}, {"rotation", 0}, {"aspect_ratio", {21, 9}}},
         0,
         1,
         "21:9",
         0,
         7.17F},
        {{{"default_physical_resolution", 6}, {"rotation", 2}, {"aspect_ratio", {16}}},
         5,
         1,
         std::nullopt,
         0,
         7.17F},
        {{{"default_physical_resolution", 7},
          {"rotation", 3},
          {"disable_orientation", 1},
          {"screen_dimension", 10.1}},
         std::nullopt,
         0,
         std::nullopt,
         1,
         10.1F},
        {{{"default_physical_resolution", 0}}, std::nullopt, -1, std::nullopt, 0, 7.17F},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].document.dump());
        std::string package = "com.case" + std::to_string(i);
        config.saveAppConfigJson(cases[i].document, package);
        EXPECT_EQ(config.recommendResolutionIndexForPackage(package), cases[i].resolution);
        EXPECT_EQ(config.rotationForPackage(package), cases[i].rotation);
        EXPECT_EQ(config.recommendAspectRatioForPackage(package), cases[i].ratio);
        EXPECT_EQ(config.disableOrientationForPackage(package), cases[i].disableOrientation);
        EXPECT_FLOAT_EQ(config.screenDimensionForPackage(package), cases[i].dimension);
    }
    EXPECT_EQ(config.aspectRatioLabelsForPackage("com.none").size(), 6u);
    config.saveAppConfigJson(json{{"selectable_aspect_ratio", {"16:9"}}}, "com.sel");
    EXPECT_EQ(config.aspectRatioLabelsForPackage("com.sel"), std::vector<json>{"16:9"});
}

TEST_F(QANAppConfigManagerTest, StoredDocumentsServeAnotherManager) {
    manager().saveConfigFile(json{{"is_use_fake_camera", 1}}, "com.a");
    auto& fresh = manager();
    EXPECT_TRUE(fresh.enableUseFakeCameraForPackage("com.a"));
    EXPECT_FALSE(fresh.enableUseFakeCameraForPackage("com.b"));
}

TEST_F(QANAppConfigManagerTest, LocalFileIsPreferredWhenTheSettingIsOn) {
    auto& config = manager();
    config.saveConfigFile(json{{"is_use_fake_camera", 1}}, "com.a");
    config.saveAppConfigJson(json{{"rotation", 0}}, "com.a");
    writeLocalFile("com.a",
                   json{{{"key", "appconfigjson"}, {"value", json{{"rotation", 3}}.dump()}}});
    EXPECT_EQ(config.rotationForPackage("com.a"), 1);

    settings_->setValue(true, "use_local_app_config", "global");
    EXPECT_EQ(config.rotationForPackage("com.a"), 0);
    EXPECT_TRUE(config.enableUseFakeCameraForPackage("com.a"));  // no local engine document

    // The local record stays cached until removed.
    writeLocalFile("com.a",
                   json{{{"key", "appconfigjson"}, {"value", json{{"rotation", 1}}.dump()}}});
    EXPECT_EQ(config.rotationForPackage("com.a"), 0);
    config.removeLoacalConfigCache("com.a");
    EXPECT_EQ(config.rotationForPackage("com.a"), 1);
}

TEST_F(QANAppConfigManagerTest, JsonFileReading) {
    manager();
    auto folder = root_.path() / "files";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ok.json") << R"({"a": 1})";
    std::ofstream(folder / "array.json") << "[1, 2]";
    std::ofstream(folder / "bad.json") << "{nope";
    EXPECT_EQ(QANAppConfigManager::getDictFromJsonFile(folder / "ok.json"), (json{{"a", 1}}));
    for (const auto& file :
         {std::optional<std::filesystem::path>(),
          std::optional<std::filesystem::path>("relative.json"),
          std::optional(folder / "missing.json"), std::optional(folder / "array.json"),
          std::optional(folder / "bad.json")}) {
        EXPECT_FALSE(QANAppConfigManager::getDictFromJsonFile(file)) << file.value_or("<none>");
    }
}

TEST(QANAppConfigResponseParserTest, ReadsItemsByGroup) {
    json answer = {{"ret_code", 7},
                   {"ret_msg", "partial"},
                   {"config",
                    {{"app_id", "app"},
                     {"items",
                      {item("com.a", json{{"v", 1}}, std::nullopt),
                       "not an object",
                       {{"group", 5}},
                       item("com.a", json{{"v", 2}}, std::nullopt)}}}}};
    QANAppConfigResponseParser parser(answer);
    EXPECT_EQ(parser.retCode(), 7);
    EXPECT_EQ(parser.retMsg(), "partial");
    EXPECT_EQ(parser.appID(), "app");
    EXPECT_EQ(parser.configFileForPackage("com.a"), (json{{"v", 2}}));
    EXPECT_FALSE(parser.appConfigJSONForPackage("com.a"));
    EXPECT_FALSE(parser.dictionaryValueForKey("", "com.a"));
    EXPECT_EQ(parser.allKeyValuePairsForPackage("com.none"), json::array());

    QANAppConfigResponseParser noConfig(json{{"config", "text"}});
    EXPECT_EQ(noConfig.retCode(), 0);
    EXPECT_FALSE(noConfig.configFileForPackage("com.a"));
    EXPECT_EQ(QANAppConfigResponseParser::parseArrayString("[1]"), json::array({1}));
    EXPECT_FALSE(QANAppConfigResponseParser::parseArrayString(std::nullopt));
    EXPECT_FALSE(QANAppConfigResponseParser::parseJsonString("[1]"));
}

}  // namespace
