#include "KestromReport/QANReportBaseParamsBuilder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReportFixture.h"

namespace {

using report_test::ReportFixture;

class BaseParamsTest : public ReportFixture {};

TEST_F(BaseParamsTest, FixedFactsAndMachineFactsFillTheirKeys) {
    keyWindowAppears();
    auto builder = makeBuilder();
    nlohmann::json json = builder->build().toJSON();
    EXPECT_EQ(json["client_type"], "3");
    EXPECT_EQ(json["biz_id"], "macqan");
    EXPECT_EQ(json["system_type"], "macOS");
    EXPECT_EQ(json["from_source"], "");
    EXPECT_EQ(json["install_source"], "");
    EXPECT_EQ(json["sentu36"], std::string(36, 'a'));
    EXPECT_EQ(json["physical_memory"], "16384");
    EXPECT_EQ(json["disk_total_space"], "1024");
    EXPECT_EQ(json["resolution"], "1440x900");
    EXPECT_EQ(json["locale"], "zh-CN");
    EXPECT_EQ(json["region"], "CN");
    EXPECT_EQ(json["is_background_mode"], false);
    EXPECT_EQ(json["server_cmd_env_type"], "0");
    for (const char* absent : {"oaid", "applet_version", "via", "taskid", "engine_version",
                               "exp_id", "main_version", "app_full_version"}) {
        EXPECT_FALSE(json.contains(absent)) << absent;
    }
}

TEST_F(BaseParamsTest, WithoutAKnownScreenDpiAndResolutionAreAbsent) {
    nlohmann::json json = makeBuilder()->build().toJSON();
    EXPECT_FALSE(json.contains("dpi"));
    EXPECT_FALSE(json.contains("resolution"));
}

TEST_F(BaseParamsTest, PublicValuesAreCombinedOnlyWhenTheirSourcesAreThere) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> stored;
        std::string key;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{{"market_version", "3.2"}, {"market_buil_no", "118"}}, "app_full_version", "3.2.118"},
        {{{"market_version", "3.2"}}, "app_full_version", std::nullopt},
        {{{"engine_build_no", "7"}}, "engine_version", std::nullopt},
        {{{"engine_version_name", "1.4"}, {"engine_build_no", ""}}, "engine_version", "1.4."},
        {{{"engine_version_code", ""}}, "engine_version_code", std::nullopt},
        {{{"engine_version_code", "140"}}, "engine_version_code", "140"},
        {{{"exe_engine_version_name", "2.0"}, {"exe_engine_build_no", ""}},
         "pc_engine_version",
         std::nullopt},
        {{{"exe_engine_version_name", "2.0"}, {"exe_engine_build_no", "5"}},
         "pc_engine_version",
         "2.0.5"},
        {{{"report.expId.shortcutAutoOpen", ""}}, "exp_id", std::nullopt},
        {{{"report.expId.shortcutAutoOpen", "exp9"}}, "exp_id", "exp9"},
        {{{"install_source", "web"}}, "install_source", "web"},
        {{{"market_start_type", "2"}}, "call_type", "2"},
        {{{"market_start_type", "2"}, {"market_report_session_call_type", "1"}}, "call_type", "1"},
        {{{"market_call_subtype", "4"}, {"market_report_session_call_subtype", ""}},
         "call_subtype",
         "4"},
        {{{"channel", "official"}}, "media_channel", "official"},
    };
    auto builder = makeBuilder();
    for (const Case& c : cases) {
        for (const auto& [key, value] : c.stored) store->setString(value, key);
        nlohmann::json json = builder->build().toJSON();
        if (c.expected) {
            EXPECT_EQ(json.value(c.key, "<absent>"), *c.expected) << c.key;
        } else {
            EXPECT_FALSE(json.contains(c.key)) << c.key << " " << json.value(c.key, "");
        }
        for (const auto& [key, value] : c.stored) store->removeValueForKey(key);
    }
}

TEST_F(BaseParamsTest, BackgroundModeAndEnvironmentTypeFollowTheStore) {
    auto builder = makeBuilder();
    store->setBool(true, std::string("is_background_mode"));
    store->setInt64(1, std::string("qan_mac_json_cmd_env_type"));
    nlohmann::json json = builder->build().toJSON();
    EXPECT_EQ(json["is_background_mode"], true);
    EXPECT_EQ(json["server_cmd_env_type"], "1");
}

TEST_F(BaseParamsTest, SessionRenewsOnFirstRefreshAndOnChangesThenIsReused) {
    store->setString("OLD", std::string("market_report_session_id"));
    store->setString("1", std::string("market_report_session_call_type"));
    auto builder = makeBuilder();
    EXPECT_FALSE(builder->shouldTreatAsPlainWarmStart());

    struct Step {
        std::string startType;
        std::string reason;
        std::string sessionId;
    };
    const std::vector<Step> steps = {
        {"1", "cold_start", "S1"}, {"", "reuse", "S1"},      {"2", "call_type", "S2"},
        {"2", "warm_call", "S3"},  {"1", "call_type", "S4"}, {"0", "reuse", "S4"},
    };
    for (const Step& step : steps) {
        store->setString(step.startType, std::string("market_start_type"));
        EXPECT_EQ(builder->refreshReportSession(), step.sessionId) << step.reason;
        EXPECT_TRUE(
            logs.contains(2, "reason=" + step.reason + " market_session_id=" + step.sessionId))
            << step.reason;
        EXPECT_EQ(store->getStringForKey(std::string("market_report_session_id")), step.sessionId);
    }
    EXPECT_TRUE(logs.contains(2, "last_call_type=1"));
    EXPECT_EQ(store->getStringForKey(std::string("market_call_entry_pending")), "0");
    EXPECT_EQ(store->getStringForKey(std::string("market_report_session_call_subtype")), "3");
    EXPECT_TRUE(builder->shouldTreatAsPlainWarmStart());
    store->setString("1", std::string("market_call_entry_pending"));
    EXPECT_FALSE(builder->shouldTreatAsPlainWarmStart());
}

TEST_F(BaseParamsTest, FirstRefreshWithoutAnyStoredCallTypeLogsTheEmptyMarker) {
    auto builder = makeBuilder();
    builder->refreshReportSession();
    EXPECT_TRUE(logs.contains(2, "last_call_type=(空)"));
    EXPECT_EQ(store->getStringForKey(std::string("market_report_session_call_type")), "1");
}

}  // namespace
