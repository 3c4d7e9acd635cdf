#include "Servalo/LongLink/ServaloLongLinkManager.h"

#include <exception>
#include <utility>

#include "KestromEnv/QANEnvInfo.h"
#include "KestromReport/QANReportBaseParamsBuilder.h"
#include "LongLinkLog.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "Servalo/LongLink/ServaloPushForwarder.h"
#include "qan/notify/distributed_notification_center.h"

namespace servalo {

using longlink_log::kManagerTag;
using longlink_log::textOrNull;

namespace {

constexpr int32_t kStartDelayMs = 1000;
constexpr const char* kAutoPreDownloadKey = "is_auto_pre_download";

void fillDefaults(ServaloLongLinkManager::Environment& env) {
    if (!env.link) env.link = &QANLongLink::sharedInstance();
    if (!env.forwarder) env.forwarder = &ServaloPushForwarder::sharedForwarder();
    if (!env.notifications)
        env.notifications = &qan::notify::DistributedNotificationCenter::defaultCenter();
    if (!env.envInfo) env.envInfo = [] { return QANEnvInfo::getDefaultInfo(); };
    if (!env.debugHeartInterval)
        env.debugHeartInterval = [] {
            return QANMacTessel::publicTessel().getDoubleForKey(kDebugLongLinkHeartIntervalKey, -1);
        };
    if (!env.reportBaseParams)
        env.reportBaseParams = [] {
            return QANReportBaseParamsBuilder::sharedInstance().build().toJSON();
        };
    if (!env.sentu36) env.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!env.report)
        env.report = [](const std::string& code, const nlohmann::json& data) {
            QANMacDataReport::sharedInstance().reportEventCode(code, data);
        };
}

// The base parameters, or an empty object when none can be built.
nlohmann::json baseParamsOrEmpty(const std::function<nlohmann::json()>& build) {
    try {
        nlohmann::json params = build();
        if (params.is_object()) return params;
    } catch (const std::exception&) {
    }
    return nlohmann::json::object();
}

}  // namespace

ServaloLongLinkManager& ServaloLongLinkManager::sharedManager() {
    // Never destroyed: the link's threads may still call in while the process exits.
    static auto* manager = new std::shared_ptr<ServaloLongLinkManager>(create({}));
    return **manager;
}

std::shared_ptr<ServaloLongLinkManager> ServaloLongLinkManager::create(Environment environment) {
    fillDefaults(environment);
    return std::shared_ptr<ServaloLongLinkManager>(
        new ServaloLongLinkManager(std::move(environment)));
}

ServaloLongLinkManager::ServaloLongLinkManager(Environment environment)
    : env_(std::move(environment)) {}

ServaloLongLinkManager::~ServaloLongLinkManager() {
    heartIntervalObserver_.reset();
    if (msgReceiver_) env_.link->removeWSReceiver(msgReceiver_);
}

void ServaloLongLinkManager::startWithMessageCenter(QANMessageCenter* center) {
    if (started_) {
        SERVALO_LONGLINK_LOG(QANMacLogLevelWarn, kManagerTag, "长连接已启动，忽略重复调用");
        return;
    }
    if (!center) {
        SERVALO_LONGLINK_LOG(QANMacLogLevelError, kManagerTag, "MessageCenter 为空，长连接不启动");
        return;
    }
    started_ = true;
    env_.forwarder->setCenter(center);

    applyHeartInterval();
    std::weak_ptr<ServaloLongLinkManager> weak = weak_from_this();
    heartIntervalObserver_ =
        env_.notifications->addObserver(QANLongLinkHeartIntervalChangedNotification,
                                        [weak](const qan::notify::DistributedNotification&) {
                                            if (auto self = weak.lock()) self->applyHeartInterval();
                                        });

    msgReceiver_ =
        std::make_shared<const QANLongLink::WSReceiver>([weak](const TaskMessageReponseItem& item) {
            if (auto self = weak.lock()) self->onPush(item);
        });
    env_.link->addWSReceiver(msgReceiver_);

    env_.link->setEnvInfoProvider([weak, envInfo = env_.envInfo] {
        nlohmann::json info = envInfo();
        if (auto self = weak.lock()) self->reportAutoPreDownloadIfChanged(info);
        return info;
    });

    env_.link->startWSWithDelay(kStartDelayMs);
    SERVALO_LONGLINK_LOG(QANMacLogLevelInfo, kManagerTag, "长连接已启动，延迟 %dms 建连",
                         kStartDelayMs);
}

void ServaloLongLinkManager::applyHeartInterval() {
    const double seconds = env_.debugHeartInterval();
    if (seconds > 0) {
        env_.link->setHeartInterval(seconds);
        SERVALO_LONGLINK_LOG(QANMacLogLevelInfo, kManagerTag,
                             "应用 Debug 面板设定的心跳间隔：%.0fs", seconds);
        return;
    }
    SERVALO_LONGLINK_LOG(QANMacLogLevelInfo, kManagerTag, "未设定心跳间隔，沿用 SDK 默认值 %.0fs",
                         env_.link->heartInterval());
}

void ServaloLongLinkManager::reportAutoPreDownloadIfChanged(const nlohmann::json& envInfo) {
    if (!envInfo.is_object()) return;
    const auto found = envInfo.find(kAutoPreDownloadKey);
    if (found == envInfo.end() || !found->is_number()) return;
    const nlohmann::json& value = *found;

    std::optional<nlohmann::json> previous;
    {
        std::lock_guard lock(reportMutex_);
        if (lastReportedAutoPreDownload_ && *lastReportedAutoPreDownload_ == value) return;
        previous = std::exchange(lastReportedAutoPreDownload_, value);
    }

    nlohmann::json data = baseParamsOrEmpty(env_.reportBaseParams);
    data[kAutoPreDownloadKey] = value;
    data["is_first_report"] = previous ? 0 : 1;
    if (const std::string guid = env_.sentu36(); !guid.empty()) data["jx_guid"] = guid;
    env_.report(kAutoPreDownloadReportEvent, data);

    const std::string before = previous ? previous->dump() : "(首次)";
    SERVALO_LONGLINK_LOG(QANMacLogLevelInfo, kManagerTag, "上行开关值变化，已上报 %@ → %@",
                         before.c_str(), value.dump().c_str());
}

void ServaloLongLinkManager::onPush(const TaskMessageReponseItem& item) {
    SERVALO_LONGLINK_LOG(QANMacLogLevelInfo, kManagerTag, "收到推送 taskId=%@ businessId=%@",
                         textOrNull(item.taskId), textOrNull(item.businessId));
    env_.forwarder->forwardPushItem(&item);
}

}  // namespace servalo
