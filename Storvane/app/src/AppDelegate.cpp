#include "StorvaneApp/AppDelegate.h"

#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "KestromApps/QANLaunchPadHelper.h"
#include "KestromDialogs/LiquidGlassPopupManager.h"
#include "KestromDownload/QANAria2BandwidthConfig.h"
#include "KestromDownload/QANAria2DownloadManager.h"
#include "KestromDownload/QANLibAria2ServiceFacade.h"
#include "KestromEnv/QANHttpParamsManager.h"
#include "KestromImageCache/QANWebImageManager.h"
#include "KestromReport/QANJXDataReportManager.h"
#include "KestromSysInfo/QANUserInfo.h"
#include "KestromSysInfo/SystemInfo.h"
#include "KestromUIKit/QANFont.h"
#include "KestromWebView/QANWKWebViewConfig.h"
#include "KestromWebView/QANWebViewCookieManager.h"
#include "QANMacCrell/QANMacCrell.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneApp/QANInstallationChecker.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneApp/StorePresentation.h"
#include "StorvaneCleaner/QANCleanFeatures.h"
#include "StorvaneCore/LaunchMonitor.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANAppConfigFetcher.h"
#include "StorvaneCore/QANHeartbeatReporter.h"
#include "StorvaneCorvex/CorvexManager.h"
#include "StorvaneCorvex/ResRefreshListener.h"
#include "StorvaneDownloadButton/QANApkInfoViewModelPool.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/EngineMonitors.h"
#include "StorvaneEngine/EngineStateManager.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "StorvanePackages/QANAppletManager.h"
#include "StorvanePackages/QANDmgStateMonitor.h"
#include "StorvanePromotion/QANPromotionSourceHandler.h"
#include "StorvaneUpdates/UpdateChecker.h"
#include "StorvaneUpdates/UpdateServices.h"
#include "StorvaneUpdates/UpdateUIManager.h"
#include "StorvaneWeb/QANEnvironmentCheckManager.h"
#include "StorvaneWeb/StoreWebServices.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "AppDelegate";
constexpr const char* kProductNotification = "com.velmora.qanmac.distributed.notification";
constexpr const char* kWindowStateIdentifier = "com.velmora.qanmac";
constexpr const char* kForceUpdateKey = "key_need_force_update_for_use";
constexpr uint64_t kImageCacheBytes = 209715200;
constexpr uint64_t kImageCacheCount = 300;

AppDelegate* currentDelegate = nullptr;

bool processArgumentsContain(const std::string& wanted) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = all.find('\0');  // skip the program's own name
    while (start != std::string::npos && start + 1 < all.size()) {
        const std::size_t end = all.find('\0', start + 1);
        if (all.substr(start + 1, end - start - 1) == wanted) return true;
        start = end;
    }
    return false;
}

const char* text(const std::optional<std::string>& value) {
    return value ? value->c_str() : "(null)";
}

AppDelegate::Environment filled(AppDelegate::Environment env) {
    if (!env.setupSdkBundle) env.setupSdkBundle = CorvexManager::setupCorvex;
    if (!env.startService) env.startService = AppDelegate::startService;
    if (!env.runBackground)
        env.runBackground = [] { return processArgumentsContain("--runBackground"); };
    if (!env.showDialog) {
        env.showDialog = [](const std::string& title, const std::string& message,
                            const std::string& confirm, const std::string& cancel,
                            std::function<void(bool)> completion) {
            QANBaseDialogParams params;
            params.title = QString::fromStdString(title);
            params.message = QString::fromStdString(message);
            params.confirmButtonTitle = QString::fromStdString(confirm);
            params.cancelButtonTitle = QString::fromStdString(cancel);
            LiquidGlassPopupManager::showDialog(params, std::move(completion));
        };
    }
    if (!env.storePageHosts) env.storePageHosts = [] { return std::vector<std::string>(); };
    return env;
}

}  // namespace

AppDelegate::AppDelegate(std::unique_ptr<StoreShell> shell, Environment environment)
    : shell_(std::move(shell)), env_(filled(std::move(environment))) {
    currentDelegate = this;
    QANRoutes::Environment routes;
    routes.shell = shell_.get();
    routes.storePageHosts = env_.storePageHosts;
    routes.openOwnURLs = [](const std::vector<std::string>& urls) {
        // Like a URL the desktop opens: handled later, on the main thread.
        qan::dispatch::mainQueue().async([urls] {
            if (AppDelegate* delegate = AppDelegate::current()) delegate->openURLs(urls, true);
        });
    };
    QANRoutes::setEnvironment(std::move(routes));
}

AppDelegate::~AppDelegate() {
    if (refreshListener_) QANMacDepona::sharedInstance().removeResRefreshListener(refreshListener_);
    for (auto& token : observers_) token.reset();
    QANRoutes::resetEnvironment();
    if (currentDelegate == this) currentDelegate = nullptr;
}

AppDelegate* AppDelegate::current() { return currentDelegate; }

void AppDelegate::applicationWillFinishLaunching() {
    LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kWillFinishLaunching);
    env_.setupSdkBundle([this](bool success, const QANError& error) {
        STORE_LOG_INFO(kTag, "SDK bundle set up: success=%d %@", success ? 1 : 0,
                       error.message.c_str());
        if (!refreshListener_) {
            refreshListener_ = std::make_shared<ResRefreshListener>();
            QANMacDepona::sharedInstance().addResRefreshListener(refreshListener_);
        }
        CorvexManager::switchUser(QANUserInfo::openId());
        shell_->sdkBundleDidSetUp();
    });
    STORE_LOG_INFO(kTag, "applicationWillFinishLaunching begin, version:%@ build:%@",
                   text(QANAppConfig::appVersion()), text(QANAppConfig::bundleVersion()));
    correctJsonCmdEnvTypeIfNeeded();
    QANJXDataReportManager::sharedInstance().setupReport(QANAppConfig::isDebug());
    QANMacHttp::sharedInstance().setCommHeaderBlock(
        [] { return std::optional<nlohmann::json>(QANHttpParamsManager::getAllParams()); });
    QANMacHttp::sharedInstance().setCustomReportParamsBlock([] {
        return std::optional<nlohmann::json>(
            QANAria2BandwidthConfig::sharedManager().bandwidthReportHttpParams());
    });
    QANHeartbeatReporter::sharedInstance().setCustomParamsBlock([](nlohmann::json& params) {
        params.update(QANAria2BandwidthConfig::sharedManager().bandwidthReportHeartbeatParams());
    });
    QANHeartbeatReporter::sharedInstance().startHeartbeatReporting();
    setupImageCacheLimits();
    STORE_LOG_INFO(kTag, "applicationWillFinishLaunching end");
}

void AppDelegate::correctJsonCmdEnvTypeIfNeeded() {
    auto& http = QANMacHttp::sharedInstance();
    const uint64_t current = http.getCurJsonCmdEnvType();
    if (QANAppConfig::buildType() == "dev" || current == 0) return;
    http.setJsonCmdEnvType(0);
    STORE_LOG_WARN(kTag, "包类型(%@)不允许非正式环境，已将后台环境从 %ld 回正为正式环境",
                   QANAppConfig::buildType().c_str(), static_cast<long>(current));
}

void AppDelegate::setupImageCacheLimits() {
    QANWebImageManager::Environment cache;
    cache.memoryCostLimit = kImageCacheBytes;
    cache.memoryCountLimit = kImageCacheCount;
    if (!QANWebImageManager::configureShared(cache)) {
        STORE_LOG_WARN(kTag, "the image cache was in use before its limits were set");
    }
    STORE_LOG_INFO(kTag, "image cache limits: memory=%luMB count=%lu",
                   static_cast<unsigned long>(kImageCacheBytes / 1024 / 1024),
                   static_cast<unsigned long>(kImageCacheCount));
}

void AppDelegate::applicationDidFinishLaunching() {
    shell_->updateAppearance();
    shell_->refreshDockIconIfVersionSwitched();
    QANLaunchPadHelper::sharedInstance().relaunchLaunchPadIfVersionMismatch();
    doApplicationDidFinishLaunching();
}

void AppDelegate::doApplicationDidFinishLaunching() {
    STORE_LOG_INFO(kTag, "applicationDidFinishLaunch begine");
    if (!QANInstallationChecker::checkApplicationLocation(
            [this] { shell_->terminate("checkApplicationLocation"); })) {
        return;
    }
    LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kStartLaunching);
    SystemInfo::getInstance().printSystemInfo();
    checkAndSetIsBackgroundMode();
    QANFont::registerFonts();
    QANAppConfig::loadConfig();
    shell_->alignStatusBarOnLaunch();
    std::thread(env_.startService).detach();
    registerCallbacks();
    QANLibAria2ServiceFacade::sharedService().startWithCompletion(
        [](bool success, const std::optional<QANError>& error) {
            STORE_LOG_INFO(kTag, "startAria2c result = %@, error = %@", success ? "YES" : "NO",
                           error ? error->message.c_str() : "(null)");
            startAsyncTask();
            QANAria2DownloadManager::sharedManager().configCleanupManager();
        });
    QANRoutes::registerRoutes();
    QANCleanSilentScheduler::sharedScheduler().start();
    loadAllApkState();
    QANVideoConfig::initSDK();
    QANApkPackage::shared().upgradePackage();
    UninstallManager::sharedInstance().setup();
    UpdateChecker::sharedInstance().startCheckForUpdateInBackgroundTimer();
    QANAppConfigFetcher::sharedInstance().startFetchForAppConfigInBackgroundTimer();
    QANRemotePushManager::sharedManager().setup();
    QANBookingManager::sharedManager().bootstrap();
    QANBookingAutoDownloader::sharedDownloader().bootstrap();
    QANBookingLongConnectionAdapter::sharedAdapter().bootstrap();
    QANDmgStateMonitor::sharedMonitor();
    observers_.push_back(qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        QAN_LOGIN_UPDATE_NOTIFICATION, [](const qan::notify::DistributedNotification& note) {
            const nlohmann::json info = nlohmann::json::parse(note.userInfo, nullptr, false);
            const std::string event = info.is_object() ? info.value("eventName", "") : "";
            if (event == "login") syncOpenIdToSharedMemory();
            if (event == "logout") clearOpenIdInSharedMemory();
        }));
    syncOpenIdToSharedMemory();
    QANSharedAppWindowState::sharedInstance().setupWithIdentifier(kWindowStateIdentifier);
    QANWebViewCookieManager::sharedManager().setAllCookies();
    QANWKWebViewConfig::setGlobalRequestHeadersBlock([](const std::string& windowId) {
        QANHeaderMap headers;
        for (const auto& [key, value] :
             QANWebViewInitialInfo::buildHeadersWithWindowId(windowId, std::nullopt).items()) {
            if (value.is_string()) headers[key] = value.get<std::string>();
        }
        return headers;
    });
    loadContent();
    didFinishLaunching_ = true;
    QANEngineTerminateMonitor::sharedInstance().startObservingScreenEvents();
    EngineStateManager::sharedInstance().startMonitoring();
    QANEngineRestartCoordinator::sharedInstance().startObserving();
    QANApkEngineGreyRolloutController::sharedInstance().startObserving();
    processPendingURLs();
    QANPromotionSourceHandler::handleIfNeeded();
    LaunchMonitor::sharedMonitor().markStage(LaunchMonitor::kDidFinishLaunching);
    STORE_LOG_INFO(kTag, "applicationDidFinishLaunch finish.current version:%@ build:%@",
                   text(QANAppConfig::appVersion()), text(QANAppConfig::bundleVersion()));
}

void AppDelegate::checkAndSetIsBackgroundMode() {
    const bool background = env_.runBackground();
    STORE_LOG_INFO(kTag, "checkIsBackgroundMode isBackgroundMode = %@", background ? "YES" : "NO");
    QANAppConfig::setIsBackgroundMode(background);
    StorePresentation::record(background ? StorePresentation::Accessory
                                         : StorePresentation::Regular);
}

void AppDelegate::registerCallbacks() {
    // The desktop has no notion of active spaces: nothing to observe for them.
    observers_.push_back(qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
        kProductNotification, [this](const qan::notify::DistributedNotification& note) {
            shell_->handleProductNotification(note.userInfo);
        }));
    auto& center = qan::notify::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(
        kEngineIsReadyNotification,
        [](const qan::notify::Notification&) { QANAppConfig::syncEngineInfoToTessel(); }));
    observers_.push_back(center.addObserver(
        QANMacAppWillCrashNotification,
        [this](const qan::notify::Notification&) { shell_->handleAppWillCrash(); }));
}

void AppDelegate::loadAllApkState() {
    QANApkStateManager::sharedManager().loadDataFromDatabase();
    QANApkPackage::shared().loadInstalledAppsData();
    QANAppletManager::sharedManager();
    QANApkInfoViewModelPool::sharedPool();
    QANApkPackage::shared().flushPendingUninstallsIfNeeded();
}

void AppDelegate::loadContent() {
    shell_->updateAppearance();
    const bool background = QANAppConfig::isBackgroundMode();
    const bool silent = QANRoutes::checkSilentModeFromURLs(pendingURLs());
    STORE_LOG_INFO(kTag, "是否后台启动:%d 是否不拉起商店首页:%d", background ? 1 : 0,
                   silent ? 1 : 0);
    if (!background && !silent) shell_->setupMainUI();
    STORE_LOG_INFO(kTag, "launchPath:%@", QANInstallationChecker::bundlePath().c_str());
}

void AppDelegate::syncOpenIdToSharedMemory() {
    QANMacTessel::publicTessel().setString(QANUserInfo::openId().value_or(""),
                                           std::string("openid"));
}

void AppDelegate::clearOpenIdInSharedMemory() {
    QANMacTessel::publicTessel().setString(std::string(), std::string("openid"));
}

void AppDelegate::performHardEnvironmentCheck() {
    STORE_LOG_INFO(kTag, "开始进行系统环境硬性检测");
    QANEnvironmentCheckManager::sharedManager().performAppLaunchHardCheckWithCompletion(
        [](bool passed) {
            if (!passed) {
                STORE_LOG_INFO(kTag, "硬性环境检测失败");
                return;
            }
            STORE_LOG_INFO(kTag, "硬性环境检测通过");
            if (AppDelegate* delegate = AppDelegate::current()) delegate->checkIfAppNeedsUpdate();
        });
}

void AppDelegate::checkIfAppNeedsUpdate() {
    if (!qan::dispatch::mainQueue().isCurrent()) {
        qan::dispatch::mainQueue().async([] {
            if (AppDelegate* delegate = AppDelegate::current()) delegate->checkIfAppNeedsUpdate();
        });
        return;
    }
    const int64_t value = QANMacLoderoConfig::sharedInstance().intValueWithKey(kForceUpdateKey, 0);
    if (value == 1) {
        env_.showDialog("更新提示", "当前Qandor版本过低，无法正常使用，请升级到最新版本",
                        "立即更新", "退出应用", [](bool confirmed) {
                            qan::dispatch::mainQueue().async([confirmed] {
                                auto& ui = UpdateUIManager::sharedManager();
                                if (confirmed) {
                                    ui.setSkipShowUpdateWindow(true);
                                    ui.setEnableCancel(false);
                                    ui.checkForUpdate("远端强制升级应用");
                                    return;
                                }
                                STORE_LOG_WARN(kTag, "用户拒绝强制更新");
                                if (AppDelegate* delegate = AppDelegate::current()) {
                                    delegate->shell().terminate("forced update refused");
                                }
                            });
                        });
    } else if (value == 2) {
        env_.showDialog("更新提示", "当前Qandor版本过低，为了您更好的体验，请升级到最新版本",
                        "立即更新", "暂不更新", [](bool confirmed) {
                            if (confirmed) {
                                UpdateUIManager::sharedManager().checkForUpdate("远端建议升级应用");
                            }
                        });
    }
}
