#include "KestromDownload/QANAria2BandwidthConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(QANAria2BandwidthConfig, SceneNames) {
    const struct {
        int64_t scene;
        const char* name;
    } cases[] = {{0, "空闲（无前台应用）"}, {1, "主商店前台"},        {3, "子应用前台-视频类"},
                 {101, "首页数据加载中"},   {109, "TopView视频下载"}, {42, "未知应用状态(42)"}};
    for (const auto& c : cases)
        EXPECT_EQ(QANAria2BandwidthConfig::nameForAppState(c.scene), c.name);
}

TEST(QANAria2BandwidthConfig, HeartbeatAveragesOnePeriod) {
    QANAria2BandwidthConfig config;
    nlohmann::json idle = config.bandwidthReportHeartbeatParams();
    for (const char* key :
         {"bandwidth_scene", "bandwidth_level", "bandwidth_enabled", "bandwidth_mode",
          "degradation_level", "bandwidth_avg_speed_smart", "bandwidth_avg_speed_fixed",
          "bandwidth_avg_speed_unlimited", "bandwidth_efficiency"}) {
        EXPECT_TRUE(idle.contains(key)) << key;
    }
    EXPECT_EQ(idle["bandwidth_enabled"], "0");
    EXPECT_EQ(idle["bandwidth_efficiency"], 0);
    config.recordDownloadSpeed(100);
    config.recordDownloadSpeed(300);
    nlohmann::json busy = config.bandwidthReportHeartbeatParams();
    EXPECT_EQ(busy["bandwidth_avg_speed_unlimited"], 200);
    EXPECT_EQ(busy["bandwidth_efficiency"], 100);
    EXPECT_EQ(config.bandwidthReportHeartbeatParams()["bandwidth_avg_speed_smart"], 0)
        << "each heartbeat starts a new period";
    EXPECT_FALSE(config.isVideoAppWithPkgName("com.video"));
}

}  // namespace
