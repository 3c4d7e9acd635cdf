#include "ShellFixture.h"

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "KestromEnv/QANSettingsImpl.h"
#include "StorvaneCore/AppUtils.h"
#include "StorvaneCore/LaunchMonitor.h"
#include "StorvaneCore/QANAppActiveRepoter.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneDownloadButton/QANApkInfoModel.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvanePackages/QANApkStateManager.h"
#include "StorvaneUpdates/UpdateUIManager.h"
#include "StorvaneWeb/StoreWebServices.h"
#include "qan/lifecycle/testing/lifecycle_reset.h"
#include "qan/ui/testing/harness.h"

namespace storvane::testing {

namespace {

constexpr const char* kDownloadingApp = "com.example.downloading";

// The shell writes the store's window state into shared memory: this process uses an object of
// its own, removed when the process ends, never the product's.
void setUpWindowState() {
    static const bool ready = [] {
        static const std::string identifier = "storvane-shell-test-" + std::to_string(::getpid());
        std::atexit([] {
            ::shm_unlink(
                QANSharedAppWindowState::sharedMemoryNameForIdentifier(identifier).c_str());
        });
        return QANSharedAppWindowState::sharedInstance().setupWithIdentifier(identifier);
    }();
    EXPECT_TRUE(ready) << "the shared window state could not be set up";
}

void resetProcessValues() {
    QANAppConfig::resetProcessValues();
    AppUtils::resetFlags();
    AppUtils::setTerminateHandler({});
    StorePresentation::record(StorePresentation::Regular);
    QANSharedAppWindowState::sharedInstance().removeStateForPackage(
        QtStoreShell::kWindowStatePackage);
    QANApkStateManager::sharedManager().deleteApkStateByPkgname(kDownloadingApp);
    UpdateUIManager::sharedManager().reset();
    EngineModule::sharedInstance().reset();
    LaunchMonitor::resetSharedMonitor();
    qan::lifecycle::testing::resetSharedLifecycle();
}

}  // namespace

ShellFixture::ShellFixture() {
    QANAppConfig::Environment config;
    config.publicStore = env.publicStore.get();
    QANAppConfig::setEnvironment(config);
    QANSettingsImpl::setSharedInstance(
        QANSettingsImpl::makePublicStoreSettings(env.publicStore.get()));
    setUpWindowState();
    resetProcessValues();
}

ShellFixture::~ShellFixture() {
    shell.reset();
    qan::ui::testing::processEvents();
    resetProcessValues();
    QANSettingsImpl::setSharedInstance(nullptr);
    QANAppConfig::setEnvironment({});
    StorePresentation::clear();
}

QtStoreShell::Environment ShellFixture::recordingEnvironment() {
    QtStoreShell::Environment e;
    e.hasFinishedLaunching = [this] { return finishedLaunching; };
    e.loadContent = [this] {
        ++loadContentCalls;
        if (shell) shell->setupMainUI();
    };
    e.performHardEnvironmentCheck = [this] { ++environmentChecks; };
    e.fetchInstalledAppsFromEngines = [this] { ++engineFetches; };
    e.trayAvailable = [this] { return trayAvailable; };
    e.preloadWebViews = [this] { ++webViewPreloads; };
    e.makeActiveReporter = [this] {
        ++reportersMade;
        QANAppActiveRepoter::Environment reporter;
        reporter.report = events.sink();
        reporter.sentu = {[] { return std::string(36, 'a'); }, [](QANSentuSource::Answer) {}};
        reporter.absoluteNow = [] { return 1000.0; };
        reporter.shouldTreatAsPlainWarmStart = [] { return false; };
        reporter.refreshReportSession = [] { return std::string("session"); };
        return std::make_unique<QANAppActiveRepoter>(reporter);
    };
    e.termination.publicStore = env.publicStore.get();
    e.termination.exitEventLoop = [this](int status) { exits.push_back(status); };
    e.launchFlags.publicStore = env.publicStore.get();
    return e;
}

QtStoreShell& ShellFixture::makeShell() {
    shell = std::make_unique<QtStoreShell>(recordingEnvironment());
    return *shell;
}

void ShellFixture::setGlobalSetting(const std::string& key, const nlohmann::json& value) {
    QANSettingsImpl::sharedInstance().setValue(value, key, QANSettingsImpl::kGlobalPackage);
}

void ShellFixture::setDownloading(bool downloading) {
    if (downloading) {
        QANApkStateManager::sharedManager().insertOrUpdateApkState(
            QANApkInfoModel(kDownloadingApp, QANApkStateActive));
    } else {
        QANApkStateManager::sharedManager().deleteApkStateByPkgname(kDownloadingApp);
    }
}

}  // namespace storvane::testing
