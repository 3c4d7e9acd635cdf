#pragma once
// The store's side of the product-wide distributed notification
// "com.velmora.qanmac.distributed.notification": its user info names an `action`, and the
// strategy registered for that action handles the whole user info.
//
//   auto& manager = QANDistributedNotificationManager::sharedManager();
//   manager.registerStrategy(std::make_shared<MyStrategy>(), "my_action");   // replaces
//   token = center.addObserver(QANDistributedNotificationManager::kNotificationName,
//                              [&](const auto& n) { manager.handleDistributedNotification(n); });
//
// The default strategies: "localinstall_window_show" opens the local-install window,
// "app_window_status_changed" (an engine app's window came to the front or left it; keys
// "packageName", "isKey", "isGame") starts or ends that app's download-bandwidth scene.
// Strategies run on the main queue after the dispatch has returned; one that throws is
// logged and does not stop later deliveries. Any thread may register, remove and dispatch.

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "qan/notify/distributed_notification_center.h"

class QANDistributedNotificationStrategy {
  public:
    virtual ~QANDistributedNotificationStrategy() = default;
    virtual void handleNotificationWithUserInfo(const nlohmann::json& userInfo) = 0;
};

// "localinstall_window_show": the route localInstall/show, without parameters.
class QANLocalInstallStrategy : public QANDistributedNotificationStrategy {
  public:
    void handleNotificationWithUserInfo(const nlohmann::json& userInfo) override;
};

class QANDistributedNotificationManager {
  public:
    static constexpr const char* kNotificationName = "com.velmora.qanmac.distributed.notification";
    static constexpr const char* kLocalInstallAction = "localinstall_window_show";
    static constexpr const char* kAppWindowStatusAction = "app_window_status_changed";

    // Created on first use with the default strategies.
    static QANDistributedNotificationManager& sharedManager();
    // A manager with the default strategies registered.
    QANDistributedNotificationManager();

    void registerStrategy(std::shared_ptr<QANDistributedNotificationStrategy> strategy,
                          const std::string& action);
    void removeStrategyForAction(const std::string& action);
    void handleDistributedNotification(const qan::notify::DistributedNotification& notification);
    void registerStrategies();

  private:
    std::shared_ptr<QANDistributedNotificationStrategy> strategyFor(const std::string& action);

    std::shared_mutex mutex_;  // guards strategies_
    std::map<std::string, std::shared_ptr<QANDistributedNotificationStrategy>> strategies_;
};
