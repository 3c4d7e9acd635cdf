#include "StorvaneCorvex/UpgradeDelegates.h"

#include "KestromBase/EngineInfoCenter.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "StorvaneUpdates/UpdateChecker.h"
#include "UpgradeTarget.h"

namespace {

const QANUpgradeTargetDelegate::Target kMarket{
    QANUpgradeTargetKind::Market,
    "MarketUpgradeDelegate",
    "com.velmora.qanmac",
    "",
    "marketUpdateNeedUpdate",
    "startMarketUpdate",
    "marketUpdateSucceed",
    "marketUpdateFailed",
    "marketUpdaterStartFinished",
    &UpdateChecker::markerUpdaterInitializationResult,
    &UpdateChecker::setMarkerUpdaterInitializationResult,
    &UpdateChecker::setIsMarketReadyToInstall,
    "MarketUpdateErrorDomain",
    -1,
    "商店更新失败",
    "自动重试中，再次发现商店有效更新",
    "自动重试中，继续下载商店更新",
    "showReadyToInstallAndRelaunch",
    "主动更新周期[即将重启]",
    "",
    "跳过版本更新完成",
    "静默检查更新周期结束",
    [] { return true; },
    [] { return QANMacUpdateManager::sharedInstance().getMarketUpdater(); },
};

const QANUpgradeTargetDelegate::Target kApkEngine{
    QANUpgradeTargetKind::ApkEngine,
    "EngineUpgradeDelegate",
    "com.velmora.qanmac.engine",
    "apk",
    "engineUpdateNeedUpdate",
    "startEngineUpdate",
    "engineUpdateSucceed",
    "engineUpdateFailed",
    "engineUpdaterStartFinished",
    &UpdateChecker::apkEngineUpdaterInitializationResult,
    &UpdateChecker::setApkEngineUpdaterInitializationResult,
    &UpdateChecker::setIsApkEngineReadyToInstall,
    "EngineDownloadDomain",
    -1,
    "引擎更新失败",
    "自动重试中，再次发现引擎有效更新",
    "自动重试中，继续下载引擎更新",
    "引擎更新已就绪，等待重启",
    "引擎更新周期结束-等待重启",
    "引擎已自动更新",
    "跳过版本更新完成",
    "引擎更新周期结束",
    [] { return EngineInfoCenter::shareInstance().isEmulatorRunning(); },
    [] { return QANMacUpdateManager::sharedInstance().getEngineUpdater(); },
};

const QANUpgradeTargetDelegate::Target kExeEngine{
    QANUpgradeTargetKind::ExeEngine,
    "ExeEngineUpgradeDelegate",
    "com.velmora.qanmac.wine.engine",
    "exe",
    "exeEngineUpdateNeedUpdate",
    "startExeEngineUpdate",
    "exeEngineUpdateSucceed",
    "exeEngineUpdateFailed",
    "exeEngineUpdaterStartFinished",
    &UpdateChecker::exeEngineUpdaterInitializationResult,
    &UpdateChecker::setExeEngineUpdaterInitializationResult,
    &UpdateChecker::setIsExeEngineReadyToInstall,
    "ExeEngineUpdateError",
    -3,
    "EXE引擎更新失败",
    "自动重试中，再次发现EXE引擎有效更新",
    "自动重试中，继续下载EXE引擎更新",
    "EXE引擎更新已就绪，等待重启",
    "EXE引擎更新周期结束-等待重启",
    "EXE引擎已自动更新",
    "跳过EXE引擎版本更新完成",
    "EXE引擎更新周期结束",
    [] { return ExeEngineInfoCenter::sharedInstance().isExeEngineRunning(); },
    [] { return QANMacUpdateManager::sharedInstance().getExeEngineUpdater(); },
};

}  // namespace

MarketUpgradeDelegate::MarketUpgradeDelegate(Environment environment)
    : QANUpgradeTargetDelegate(kMarket, std::move(environment)) {}

std::shared_ptr<MarketUpgradeDelegate> MarketUpgradeDelegate::create(Environment environment) {
    std::shared_ptr<MarketUpgradeDelegate> delegate(
        new MarketUpgradeDelegate(std::move(environment)));
    finishCreation(delegate);
    return delegate;
}

EngineUpgradeDelegate::EngineUpgradeDelegate(Environment environment)
    : QANUpgradeTargetDelegate(kApkEngine, std::move(environment)) {}

std::shared_ptr<EngineUpgradeDelegate> EngineUpgradeDelegate::create(Environment environment) {
    std::shared_ptr<EngineUpgradeDelegate> delegate(
        new EngineUpgradeDelegate(std::move(environment)));
    finishCreation(delegate);
    return delegate;
}

ExeEngineUpgradeDelegate::ExeEngineUpgradeDelegate(Environment environment)
    : QANUpgradeTargetDelegate(kExeEngine, std::move(environment)) {}

std::shared_ptr<ExeEngineUpgradeDelegate> ExeEngineUpgradeDelegate::create(
    Environment environment) {
    std::shared_ptr<ExeEngineUpgradeDelegate> delegate(
        new ExeEngineUpgradeDelegate(std::move(environment)));
    finishCreation(delegate);
    return delegate;
}
