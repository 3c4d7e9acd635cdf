#pragma once
// Process-wide state of the logger facade: the registry of loggers, the serial queue that
// alone reads and changes it, and the bypass slots.

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/notify/observer_token.h"

namespace qanmaclog {

struct LogManager {
    qan::dispatch::SerialQueue queue{"com.velmora.qan.mac.log.manager.queue"};
    std::map<std::string, std::shared_ptr<QANMacLog>> registry;  // only on `queue`
    // Writers load a copy, so a handler replaced meanwhile stays alive until they are done.
    std::atomic<std::shared_ptr<const QANMacLogBypassHandler>> bypass;
    std::atomic<QANMacLogCBypassHandler> cBypass{nullptr};
    qan::notify::ObserverToken becomeActiveObserver;
};

// Created, with its start-up work done, on first use; never destroyed.
LogManager& manager();

// The domain of the process's standard user defaults.
std::string standardDefaultsDomain();
// The main bundle identifier, "QANAppNoBundleId" when the process has none.
std::string bundleIdentifierOrFallback();

}  // namespace qanmaclog
