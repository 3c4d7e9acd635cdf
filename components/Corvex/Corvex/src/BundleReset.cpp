#include "Corvex/testing/BundleReset.h"

#include <mutex>
#include <utility>

#include "Corvex/Corvex.h"
#include "Ferrant/FRNetworkImpl.h"
#include "QANLongLink/QANLongLink.h"
#include "QANMacCrell/testing/CrellReset.h"
#include "QANMacDataReport/testing/DataReportReset.h"
#include "QANMacDepona/testing/DeponaReset.h"
#include "QANMacHttp/testing/HttpReset.h"
#include "QANMacLoderoConfig/QANMacTalonLogBridge.h"
#include "QANMacLoderoConfig/testing/ConfigReset.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "QANMacLogUpload/testing/LogUploadReset.h"
#include "QANMacLogin/testing/LoginReset.h"
#include "QANMacSentu/testing/SentuReset.h"
#include "QANMacTessel/testing/StoresReset.h"
#include "QANMacUpdater/testing/UpdateManagerReset.h"
#include "qan/dispatch/main_loop.h"

void corvex::testing::resetBundle() {
    qan::dispatch::mainLoop().runUntilIdle();

    Corvex& facade = Corvex::sharedInstance();
    facade.stopSentuReachabilityIfNeeded();
    const Corvex fresh;
    qan::notify::ObserverToken readyObserver;
    {
        std::lock_guard lock(facade.mutex_);
        readyObserver = std::move(facade.readyObserver_);
        facade.cacheSentu_.clear();
        facade.lastSentuRefreshTime_ = 0;
        facade.watchEnvironment_ = fresh.watchEnvironment_;
        facade.pendingHttpSettings_.reset();
    }
    // Outside the lock: a running notification callback takes it, and this waits for it.
    readyObserver.reset();
    facade.isInitialized_ = false;

    // Each service as before its set-up, those that call others first; the main queue runs
    // once more for what they posted while going.
    qanmac_login::testing::resetLogin();
    qanmac_updater::testing::resetUpdateManager();
    qanmac_depona::testing::resetDepona();
    qanlogupload::testing::resetLogUpload();
    qanmac_data_report::testing::resetDataReport();
    qanmac_crell::testing::resetCrell();
    qanmac_sentu::testing::resetSentu();
    qanmac_lodero::testing::resetConfig();
    QANMacTalonLogBridge::setFlushHandler(nullptr);
    FRNetworkImpl::sharedInstance()->setTransport(nullptr);
    QANLongLink::sharedInstance().setSettings({});
    qan::dispatch::mainLoop().runUntilIdle();

    // Last, what every service writes through.
    qanmac_http::testing::resetSharedHttp();
    qanmac_tessel::testing::resetStores();
    qanmaclog::testing::resetLoggers();
}
