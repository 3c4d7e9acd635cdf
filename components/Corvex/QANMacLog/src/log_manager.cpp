#include "log_manager.h"

#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/notifications.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/notify/notification_center.h"

namespace qanmaclog {

LogManager& manager() {
    static LogManager* instance = [] {
        auto* created = new LogManager();
        created->becomeActiveObserver =
            qan::notify::NotificationCenter::defaultCenter().addObserver(
                qan::lifecycle::NSApplicationDidBecomeActiveNotification,
                [](const qan::notify::Notification&) {
                    qan::dispatch::mainQueue().async(
                        [] { QANMacLog::checkAndRecoverAllLogDirectories(); });
                });
        return created;
    }();
    static const bool started = [] {
        QANMacLog::cleanupOldCachesDirectoryIfNeeded();
        return true;
    }();
    (void)started;
    return *instance;
}

std::string bundleIdentifierOrFallback() {
    auto id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return id.empty() ? "QANAppNoBundleId" : id;
}

std::string standardDefaultsDomain() { return bundleIdentifierOrFallback(); }

}  // namespace qanmaclog
