// The shared services the facade hands out, and the calls it only passes on.

#include "Corvex/Corvex.h"
#include "CorvexBackendDefaults.h"
#include "CorvexLog.h"
#include "QANMacCrell/QANMacCrell.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "QANMacUpdater/QANMacUpdateManager.h"

QANMacCrell& Corvex::crell() { return QANMacCrell::sharedInstance(); }
QANMacDataReport& Corvex::dataReport() { return QANMacDataReport::sharedInstance(); }
std::shared_ptr<QANMacLog> Corvex::log() { return QANMacLog::sharedInstance(); }
QANMacSentu& Corvex::sentu() { return QANMacSentu::sharedInstance(); }
QANMacDepona& Corvex::depona() { return QANMacDepona::sharedInstance(); }
QANMacLoderoConfig& Corvex::loderoConfig() { return QANMacLoderoConfig::sharedInstance(); }
QANMacTessel& Corvex::tessel() { return QANMacTessel::sharedInstance(); }
QANMacLogUpload& Corvex::logUpload() { return QANMacLogUpload::sharedInstance(); }
QANMacUpdateManager& Corvex::upgrader() { return QANMacUpdateManager::sharedInstance(); }
QANMacLogin& Corvex::loginService() { return QANMacLogin::sharedInstance(); }

QANMacHttp& Corvex::httpService() {
    std::optional<QANMacHttpSettings> settings;
    {
        std::lock_guard lock(mutex_);
        settings = std::exchange(pendingHttpSettings_, std::nullopt);
    }
    QANMacHttp& http = QANMacHttp::sharedInstance();
    if (settings) http.setSettings(*settings);
    return http;
}

std::string Corvex::cacheSentu() const {
    std::lock_guard lock(mutex_);
    return cacheSentu_;
}

void Corvex::setupAppStoreWithConfig(const QANMacUpdateConfig& config) {
    CORVEX_LOG(QANMacLogLevelInfo, "setupAppStoreWithConfig.sentu36:%@",
               config.sentu36 ? config.sentu36->c_str() : nullptr);
    upgrader().setUpWithConfig(
        corvex::withBackendDefaults(config, corvex::backend::loadBackendSettings()));
}

void Corvex::switchAppStoreSentu36(const std::string& sentu36) {
    CORVEX_LOG(QANMacLogLevelInfo, "switchAppStoreSentu36:%@", sentu36.c_str());
    upgrader().switchSentu36(sentu36);
}

void Corvex::switchUser(const std::optional<std::string>& userId) {
    if (!isInitialized()) {
        CORVEX_LOG(QANMacLogLevelError, "Corvex 未初始化，不能切换用户");
        return;
    }
    crell().updateUserIdentifier(userId.value_or(""));
}

void Corvex::switchEnvironment(bool isTestEnvironment) {
    if (!isInitialized()) {
        CORVEX_LOG(QANMacLogLevelError, "Corvex 未初始化，不能切换环境");
        return;
    }
    loderoConfig().switchEnvironment(!isTestEnvironment);
}
