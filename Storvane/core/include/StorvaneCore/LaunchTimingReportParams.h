#pragma once
// The "launch_timing" event record: the duration and start of every launch stage, in
// milliseconds since 2001-01-01, and whether and where the launch fell off.

#include <cstdint>
#include <optional>
#include <string>

#include "KestromBase/QANBaseModel.h"

class LaunchTimingReportParams : public QANBaseModel {
  public:
    LaunchTimingReportParams() = default;
    LaunchTimingReportParams(const LaunchTimingReportParams&) = default;
    LaunchTimingReportParams& operator=(const LaunchTimingReportParams&) = default;

    std::optional<std::string> launchReportVersion;
    std::optional<double> totalDurationMs;
    std::optional<double> objcProcessStartDurationMs;
    std::optional<double> objcDidLoadDurationMs;
    std::optional<double> willFinishDurationMs;
    std::optional<double> startLaunchingDurationMs;
    std::optional<double> startLoadHomeDurationMs;
    std::optional<double> didFinishDurationMs;
    std::optional<double> mainWindowWillDrawDurationMs;
    std::optional<double> homeViewDidRenderDurationMs;
    std::optional<double> processStartMs;
    std::optional<double> objcDidLoadStartMs;
    std::optional<double> willFinishStartMs;
    std::optional<double> startLaunchingStartMs;
    std::optional<double> startLoadHomeStartMs;
    std::optional<double> didFinishStartMs;
    std::optional<double> mainWindowWillDrawStartMs;
    std::optional<double> homeViewDidRenderStartMs;
    std::optional<bool> isFirstLaunch;
    std::optional<bool> isFirstLaunchOfCurrentVersion;
    std::optional<bool> isBackgroundModeLaunch;
    std::optional<double> totalDurationMsBackgroundMode;
    std::optional<int64_t> falloff;
    std::optional<std::string> lastStage;
    std::optional<double> lastStageDurationMs;
    std::optional<std::string> falloffReason;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
