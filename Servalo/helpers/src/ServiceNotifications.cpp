#include "Servalo/Helpers/ServiceNotifications.h"

#include <cstring>
#include <memory>

#include "Servalo/Helpers/LogindScreenLock.h"
#include "Servalo/Helpers/QANContextMenuLauncher.h"
#include "Servalo/ServaloLog.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/distributed_notification_center.h"

namespace servalo::helpers {

namespace {

LogindScreenLock* systemLogind() {
    static const std::unique_ptr<LogindScreenLock> source = [] {
        auto opened = LogindScreenLock::open(qan::dispatch::mainQueue());
        SERVALO_LOG(LogLevel::Info, "[ScreenLock] %s",
                    opened ? "logind" : "no logind on a system bus, distributed notifications");
        return opened;
    }();
    return source.get();
}

}  // namespace

Subscription observeServiceNotification(const char* name,
                                        std::function<void(const std::string&)> callback) {
    const bool screen = std::strcmp(name, kScreenIsLockedNotification) == 0 ||
                        std::strcmp(name, kScreenIsUnlockedNotification) == 0;
    return observeServiceNotification(screen ? systemLogind() : nullptr, name, std::move(callback));
}

Subscription observeServiceNotification(LogindScreenLock* logind, const char* name,
                                        std::function<void(const std::string&)> callback) {
    const bool locked = std::strcmp(name, kScreenIsLockedNotification) == 0;
    const bool unlocked = std::strcmp(name, kScreenIsUnlockedNotification) == 0;
    if ((locked || unlocked) && logind)
        return logind->observe(
            locked ? LogindScreenLock::Event::Locked : LogindScreenLock::Event::Unlocked,
            [callback] { callback({}); });
    auto token = std::make_shared<qan::notify::ObserverToken>(
        qan::notify::DistributedNotificationCenter::defaultCenter().addObserver(
            name,
            [callback](const qan::notify::DistributedNotification& n) { callback(n.userInfo); }));
    return token;
}

}  // namespace servalo::helpers
