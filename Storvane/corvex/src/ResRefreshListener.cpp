#include "StorvaneCorvex/ResRefreshListener.h"

#include <nlohmann/json.hpp>

#include "QANMacDepona/QANMacDepona.h"
#include "StoreLog.h"
#include "StorvaneCorvex/DeponaDownloader.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

constexpr const char* kTag = "ResRefreshListener";

nlohmann::json toJson(const ResRefreshListener::Configs& configs) {
    nlohmann::json all = nlohmann::json::object();
    for (const auto& [resId, item] : configs) {
        all[resId] = {
            {"resId", item.resId}, {"version", item.version}, {"downloadUrl", item.downloadUrl},
            {"md5", item.md5},     {"size", item.size},       {"sceneId", item.sceneId}};
    }
    return all;
}

}  // namespace

ResRefreshListener::ResRefreshListener() : ResRefreshListener(Environment{}) {}

ResRefreshListener::ResRefreshListener(Environment environment) : env_(std::move(environment)) {
    if (!env_.downloader) env_.downloader = DeponaDownloader::sharedInstance();
    if (!env_.allConfigs) {
        env_.allConfigs = [] {
            return QANMacDepona::sharedInstance().allDeponaConfigDict().value_or(Configs{});
        };
    }
}

void ResRefreshListener::onResConfigsRefreshed(const QANError& error) {
    if (error) {
        STORE_LOG_WARN(kTag, "onResConfigsRefreshed failed. error:%@", describe(error).c_str());
        return;
    }
    onResConfigInfoPullTypeAllFinished(env_.allConfigs());
}

void ResRefreshListener::onResConfigInfoPullTypeAllFinished(const Configs& configs) {
    const std::string payload = toJson(configs).dump();
    STORE_LOG_INFO(kTag, "onResConfigInfoPullTypeAllFinished.dic:%@", payload.c_str());
    env_.downloader->setIsDeponaConfigPullFinished(true);
    qan::dispatch::mainQueue().async([payload] {
        qan::notify::NotificationCenter::defaultCenter().post(kPullDeponaConfigFinishedNotification,
                                                              {}, {{"payload", payload}});
    });
}
