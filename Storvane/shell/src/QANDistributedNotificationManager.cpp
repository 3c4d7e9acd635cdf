#include "StorvaneShell/QANDistributedNotificationManager.h"

#include <exception>
#include <mutex>

#include "StoreLog.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvanePackages/QANApkStatusChangedNotificationStrategy.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANDistributedNotificationManager";

std::string printable(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The update tracker's handler of engine apps coming to the front, as a strategy.
class ApkStatusChangedStrategy : public QANDistributedNotificationStrategy {
  public:
    void handleNotificationWithUserInfo(const nlohmann::json& userInfo) override {
        handler_.handleNotificationWithUserInfo(userInfo);
    }

  private:
    QANApkStatusChangedNotificationStrategy handler_;
};

}  // namespace

void QANLocalInstallStrategy::handleNotificationWithUserInfo(const nlohmann::json&) {
    QANRoutes::routeURLWithModule("localInstall", "show", nlohmann::json::object());
}

QANDistributedNotificationManager& QANDistributedNotificationManager::sharedManager() {
    static QANDistributedNotificationManager manager;
    return manager;
}

QANDistributedNotificationManager::QANDistributedNotificationManager() {
    registerStrategies();
    STORE_LOG_INFO(kTag, "分布式通知管理器初始化完成");
}

void QANDistributedNotificationManager::registerStrategies() {
    STORE_LOG_INFO(kTag, "默认策略开始： 注册");
    registerStrategy(std::make_shared<QANLocalInstallStrategy>(), kLocalInstallAction);
    registerStrategy(std::make_shared<ApkStatusChangedStrategy>(), kAppWindowStatusAction);
}

void QANDistributedNotificationManager::registerStrategy(
    std::shared_ptr<QANDistributedNotificationStrategy> strategy, const std::string& action) {
    if (!strategy || action.empty()) {
        STORE_LOG_ERROR(kTag, "注册策略失败：strategy或action为空");
        return;
    }
    {
        std::unique_lock lock(mutex_);
        strategies_[action] = std::move(strategy);
    }
    STORE_LOG_INFO(kTag, "已注册策略，action: %@", action.c_str());
}

void QANDistributedNotificationManager::removeStrategyForAction(const std::string& action) {
    if (action.empty()) {
        STORE_LOG_ERROR(kTag, "移除策略失败：action为空");
        return;
    }
    {
        std::unique_lock lock(mutex_);
        strategies_.erase(action);
    }
    STORE_LOG_INFO(kTag, "已移除策略，action: %@", action.c_str());
}

std::shared_ptr<QANDistributedNotificationStrategy> QANDistributedNotificationManager::strategyFor(
    const std::string& action) {
    std::shared_lock lock(mutex_);
    auto it = strategies_.find(action);
    return it == strategies_.end() ? nullptr : it->second;
}

void QANDistributedNotificationManager::handleDistributedNotification(
    const qan::notify::DistributedNotification& notification) {
    const char* name = notification.name.c_str();
    nlohmann::json userInfo = nlohmann::json::parse(notification.userInfo, nullptr, false);
    if (!userInfo.is_object()) {
        STORE_LOG_WARN(kTag, "收到分布式通知，但userInfo为空，name: %@", name);
        return;
    }
    auto action = userInfo.find("action");
    if (action == userInfo.end() || !action->is_string() || action->get<std::string>().empty()) {
        STORE_LOG_WARN(kTag, "收到分布式通知，但action为空，name: %@, userInfo: %@", name,
                       printable(userInfo).c_str());
        return;
    }
    const std::string actionName = action->get<std::string>();
    STORE_LOG_INFO(kTag, "收到分布式通知，name: %@, action: %@", name, actionName.c_str());
    std::shared_ptr<QANDistributedNotificationStrategy> strategy = strategyFor(actionName);
    if (!strategy) {
        STORE_LOG_WARN(kTag, "未找到对应的处理策略，action: %@", actionName.c_str());
        return;
    }
    qan::dispatch::mainQueue().async([strategy, userInfo = std::move(userInfo), actionName] {
        try {
            strategy->handleNotificationWithUserInfo(userInfo);
            STORE_LOG_INFO(kTag, "策略处理完成，action: %@", actionName.c_str());
        } catch (const std::exception& error) {
            STORE_LOG_ERROR(kTag, "策略处理异常，action: %@, exception: %@", actionName.c_str(),
                            error.what());
        } catch (...) {
            STORE_LOG_ERROR(kTag, "策略处理异常，action: %@, exception: %@", actionName.c_str(),
                            "unknown");
        }
    });
}
