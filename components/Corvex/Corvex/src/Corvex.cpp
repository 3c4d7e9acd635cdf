#include "Corvex/Corvex.h"

#include <chrono>
#include <utility>

#include <openssl/crypto.h>

#include "BackendSettings/BackendClients.h"
#include "CorvexBackendDefaults.h"
#include "CorvexBackendProxies.h"
#include "CorvexConfigCheck.h"
#include "CorvexLog.h"
#include "QANLongLink/QANLongLink.h"
#include "QANMacCrell/QANMacCrell.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr const char* kNoConfigMessage = "配置对象为空";

// The services' queues and threads live until the process ends and may still be hashing or
// signing while it exits, so libcrypto must not tear itself down under them at exit. Done at
// load time: the choice only holds when made before the process's first use of libcrypto.
[[maybe_unused]] const bool cryptoOutlivesExit =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

double secondsSince1970() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Corvex& Corvex::sharedInstance() {
    // Never freed: the weak references of the proxies and the watch always find it.
    static auto* instance = new std::shared_ptr<Corvex>(new Corvex());
    return **instance;
}

Corvex::Corvex()
    : watchEnvironment_{[] { return SentuReachabilityMonitor::forDefaultRoute(); },
                        secondsSince1970} {}

Corvex::~Corvex() = default;

void Corvex::setupWithConfig(const std::optional<CorvexConfig>& config,
                             SetupCompletion completion) {
    if (!config) {
        if (completion)
            completion(false, {CorvexErrorDomain, CorvexErrorNoConfig, kNoConfigMessage});
        return;
    }
    const auto alreadySetUp = [&] {
        CORVEX_LOG(QANMacLogLevelWarn, "Corvex 已初始化，重复初始化无效");
        if (completion) completion(true, {});
    };
    if (isInitialized_.load()) {
        alreadySetUp();
        return;
    }
    if (QANError refused = corvex::checkConfig(*config)) {
        CORVEX_LOG(QANMacLogLevelError, "setupCorvex refused: %@", refused.message.c_str());
        if (completion) completion(false, refused);
        return;
    }
    // Only one of two concurrent set-ups gets past here.
    if (isInitialized_.exchange(true)) {
        alreadySetUp();
        return;
    }
    runSetup(*config, std::move(completion));
}

void Corvex::runSetup(const CorvexConfig& given, SetupCompletion completion) {
    const std::string identifier = given.identifier.value_or("");
    const std::string destDictName = given.destDictName.value_or("");

    QANMacLog::setupIsRelease(given.isReleaseApp, identifier, destDictName, given.defaultLogLevel,
                              given.disableReLogAndUseStdOutput, given.publicKey);
    CORVEX_LOG(QANMacLogLevelInfo, "setupCorvex start -------- config = %@",
               given.description().c_str());
    // After the logger: the file's outcome is logged.
    const auto backend = corvex::backend::loadBackendSettings();
    const CorvexConfig config = corvex::withBackendDefaults(given, backend);

    QANMacTessel::setupIsRelease(config.isReleaseApp, config.identifier, config.destDictName);
    QANMacTessel::sharedInstance();

    {
        std::lock_guard lock(mutex_);
        pendingHttpSettings_ = config.httpSettings;
    }
    if (config.longLinkSettings)
        QANLongLink::sharedInstance().setSettings(*config.longLinkSettings);
    std::weak_ptr<Corvex> weakSelf = weak_from_this();
    // Before the remote configuration starts, as it pulls at once.
    corvex::backend::installRemoteConfigEndpoint(
        backend, []() -> QANMacHttp& { return Corvex::sharedInstance().httpService(); });
    sentu().setTokenExchangeProxy(corvex::makeTokenExchangeProxy(weakSelf));
    sentu().setNetworkReachableProvider([weakSelf] {
        auto self = weakSelf.lock();
        return !self || self->isNetworkReachable();
    });
    sentu().setupWithAppKey(config.dataReportAppKey.value_or(""), config.isReleaseApp);
    sentu().preWarm();

    readyObserver_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
        QANMacSentuDidBecomeReadyNotification,
        [weakSelf](const qan::notify::Notification& notification) {
            if (auto self = weakSelf.lock()) self->onSentuDidBecomeReady(notification);
        });

    const std::string sentu36 = sentu().getSentu36();
    const std::string known = sentu36.empty() ? sentu().getSentu() : sentu36;

    if (config.disableCrell) crell().disableCrashMonitor();
    crell().setupWithAppId(config.crellAppId.value_or(""), config.crellAppKey.value_or(""), known,
                           config.userId.value_or(""), config.channel.value_or(""),
                           config.isReleaseApp);
    dataReport().setupWithAppKey(config.dataReportAppKey.value_or(""), config.isReleaseApp);
    loderoConfig().setupWithUserId(config.userId.value_or(""), known, config.isReleaseEnvironment,
                                   config.loderoAppId.value_or(""),
                                   config.loderoAppKey.value_or(""), config.profiles);
    // The client's settings are in force from here for every sender, also for those that
    // reach it without the facade; a token exchange that came first applied them already.
    httpService();

    sentu().getSENTUWithBlock(
        [self = shared_from_this(), config, completion = std::move(completion)](
            const std::string& sentu16, const std::string& sentu36) {
            self->continueWithSentu(config, completion, sentu16, sentu36);
        });
    loginService().initQANMacLogin(corvex::makeLoginJsonCmdProxy(weakSelf));
}
