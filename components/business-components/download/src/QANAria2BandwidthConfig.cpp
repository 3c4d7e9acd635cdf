#include "KestromDownload/QANAria2BandwidthConfig.h"

QANAria2BandwidthConfig& QANAria2BandwidthConfig::sharedManager() {
    static QANAria2BandwidthConfig config;
    return config;
}

nlohmann::json QANAria2BandwidthConfig::bandwidthReportHttpParams() const {
    return {{"bandwidth_scene", 0}, {"bandwidth_level", 0}};
}

nlohmann::json QANAria2BandwidthConfig::bandwidthReportHeartbeatParams() {
    uint64_t average = 0;
    {
        std::lock_guard lock(mutex_);
        if (speedCount_ > 0) average = speedSum_ / speedCount_;
        speedSum_ = 0;
        speedCount_ = 0;
    }
    // Without shaping every download runs unlimited: the smart and fixed averages are the
    // unlimited one, so the efficiency is 100 whenever anything was downloaded.
    return {{"bandwidth_scene", 0},
            {"bandwidth_level", 0},
            {"bandwidth_enabled", "0"},
            {"bandwidth_mode", "0"},
            {"degradation_level", 0},
            {"bandwidth_avg_speed_smart", average},
            {"bandwidth_avg_speed_fixed", average},
            {"bandwidth_avg_speed_unlimited", average},
            {"bandwidth_efficiency", average > 0 ? 100 : 0}};
}

void QANAria2BandwidthConfig::recordDownloadSpeed(uint64_t bytesPerSecond) {
    std::lock_guard lock(mutex_);
    speedSum_ += bytesPerSecond;
    ++speedCount_;
}

bool QANAria2BandwidthConfig::isVideoAppWithPkgName(const std::string&) const { return false; }

std::string QANAria2BandwidthConfig::nameForAppState(int64_t scene) {
    switch (scene) {
        case 0:
            return "空闲（无前台应用）";
        case 1:
            return "主商店前台";
        case 2:
            return "子应用前台-通用应用类";
        case 3:
            return "子应用前台-视频类";
        case 4:
            return "子应用前台-游戏类";
        case 101:
            return "首页数据加载中";
        case 109:
            return "TopView视频下载";
        default:
            return "未知应用状态(" + std::to_string(scene) + ")";
    }
}
