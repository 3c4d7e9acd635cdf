#include "StorvaneCore/LaunchTimingReportParams.h"

void LaunchTimingReportParams::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("launchReportVersion", launchReportVersion);
    list.add("totalDurationMs", totalDurationMs);
    list.add("objcProcessStartDurationMs", objcProcessStartDurationMs);
    list.add("objcDidLoadDurationMs", objcDidLoadDurationMs);
    list.add("willFinishDurationMs", willFinishDurationMs);
    list.add("startLaunchingDurationMs", startLaunchingDurationMs);
    list.add("startLoadHomeDurationMs", startLoadHomeDurationMs);
    list.add("didFinishDurationMs", didFinishDurationMs);
    list.add("mainWindowWillDrawDurationMs", mainWindowWillDrawDurationMs);
    list.add("homeViewDidRenderDurationMs", homeViewDidRenderDurationMs);
    list.add("processStartMs", processStartMs);
    list.add("objcDidLoadStartMs", objcDidLoadStartMs);
    list.add("willFinishStartMs", willFinishStartMs);
    list.add("startLaunchingStartMs", startLaunchingStartMs);
    list.add("startLoadHomeStartMs", startLoadHomeStartMs);
    list.add("didFinishStartMs", didFinishStartMs);
    list.add("mainWindowWillDrawStartMs", mainWindowWillDrawStartMs);
    list.add("homeViewDidRenderStartMs", homeViewDidRenderStartMs);
    list.add("isFirstLaunch", isFirstLaunch);
    list.add("isFirstLaunchOfCurrentVersion", isFirstLaunchOfCurrentVersion);
    list.add("isBackgroundModeLaunch", isBackgroundModeLaunch);
    list.add("totalDurationMsBackgroundMode", totalDurationMsBackgroundMode);
    list.add("falloff", falloff);
    list.add("lastStage", lastStage);
    list.add("lastStageDurationMs", lastStageDurationMs);
    list.add("falloffReason", falloffReason);
}
