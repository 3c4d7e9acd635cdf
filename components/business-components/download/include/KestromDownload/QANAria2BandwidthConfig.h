#pragma once
// The download engine's bandwidth levels as requests and heartbeats report them.
//
//   nlohmann::json beat =
//   QANAria2BandwidthConfig::sharedManager().bandwidthReportHeartbeatParams();
//
// This engine does not shape bandwidth: it reports the idle scene, level 0, shaping off, and
// the average speeds of the downloads it finished since the last heartbeat.

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

class QANAria2BandwidthConfig {
  public:
    static QANAria2BandwidthConfig& sharedManager();

    QANAria2BandwidthConfig() = default;

    nlohmann::json bandwidthReportHttpParams() const;
    // "bandwidth_scene", "bandwidth_level", "bandwidth_enabled", "bandwidth_mode",
    // "degradation_level", the three average speeds and "bandwidth_efficiency"; starts a new
    // statistics period.
    nlohmann::json bandwidthReportHeartbeatParams();
    // Adds a finished download's average speed (bytes per second) to the current period.
    void recordDownloadSpeed(uint64_t bytesPerSecond);

    bool isVideoAppWithPkgName(const std::string& pkgName) const;
    // The display name of a scene code.
    static std::string nameForAppState(int64_t scene);

  private:
    mutable std::mutex mutex_;
    uint64_t speedSum_ = 0;
    uint64_t speedCount_ = 0;
};
