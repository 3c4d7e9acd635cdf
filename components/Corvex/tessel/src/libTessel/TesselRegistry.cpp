#include "TesselRegistry.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "tessel/Tessel.h"

namespace {

// 2001-01-01 00:00 UTC in milliseconds since 1970.
constexpr uint64_t kReferenceDateMillis = 978307200000ULL;

std::atomic<std::shared_ptr<TesselHandler>> g_handler;

void logThroughHandler(TesselLogLevel level, const char* file, int line, const char* function,
                       const std::string& message) {
    if (auto handler = currentHandler()) {
        handler->tesselLogWithLevel(level, file ? file : "", line, function ? function : "",
                                    message);
    }
}

TesselRecoverStrategic askHandler(const std::string& mmapID, TesselErrorType type) {
    auto handler = currentHandler();
    if (!handler) {
        return TesselRecoverStrategic::OnErrorDiscard;
    }
    const unsigned answered = handler->answeredMessages();
    if (type == TesselErrorType::CRCCheckFail && (answered & TesselHandler::CRCCheckFail)) {
        return handler->onTesselCRCCheckFail(mmapID);
    }
    if (type == TesselErrorType::FileLength && (answered & TesselHandler::FileLengthError)) {
        return handler->onTesselFileLengthError(mmapID);
    }
    return TesselRecoverStrategic::OnErrorDiscard;
}

void tellHandlerOfChange(const std::string& mmapID) {
    if (auto handler = currentHandler()) {
        handler->onTesselContentChange(mmapID);
    }
}

}  // namespace

TesselRegistry& TesselRegistry::shared() {
    static auto* registry = new TesselRegistry();
    return *registry;
}

uint64_t TesselRegistry::now() {
    using namespace std::chrono;
    const auto sinceEpoch =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<uint64_t>(sinceEpoch) - kReferenceDateMillis;
}

std::unique_ptr<qan::dispatch::Timer> TesselRegistry::scheduleCleanUp(uint64_t delayMillis,
                                                                      uint64_t intervalMillis) {
    std::unique_ptr<qan::dispatch::Timer> old = std::move(cleanUpTimer);
    if (old) {
        old->cancel();
    }
    if (!cleanUpQueueRunner) {
        cleanUpQueueRunner = std::make_unique<qan::dispatch::SerialQueue>("tessel.cleanup");
    }
    cleanUpTimer = std::make_unique<qan::dispatch::Timer>(
        *cleanUpQueueRunner, std::chrono::milliseconds(delayMillis),
        std::chrono::milliseconds(intervalMillis), [] { Tessel::tryAutoCleanUpInstances(); });
    cleanUpTimer->start();
    return old;
}

void TesselRegistry::attach(Tessel& kv) {
    if (kv.m_tessel != nullptr) {
        coreUsers[kv.m_tessel].push_back(&kv);
    }
}

bool TesselRegistry::detach(Tessel& kv) {
    auto found = coreUsers.find(kv.m_tessel);
    if (found == coreUsers.end()) {
        return true;
    }
    auto& users = found->second;
    users.erase(std::remove(users.begin(), users.end(), &kv), users.end());
    if (!users.empty()) {
        return false;
    }
    coreUsers.erase(found);
    return true;
}

void TesselRegistry::cutOffUsersOf(const std::string& mmapKey) {
    for (auto it = coreUsers.begin(); it != coreUsers.end();) {
        const bool matches = !it->second.empty() && it->second.front()->m_mmapKey == mmapKey;
        if (!matches) {
            ++it;
            continue;
        }
        for (Tessel* user : it->second) {
            user->cutOffCore();
        }
        it = coreUsers.erase(it);
    }
}

void TesselRegistry::cutOffEveryone() {
    for (auto& [core, users] : coreUsers) {
        for (Tessel* user : users) {
            user->cutOffCore();
        }
    }
    coreUsers.clear();
}

std::shared_ptr<TesselHandler> currentHandler() { return g_handler.load(); }

void setCurrentHandler(std::shared_ptr<TesselHandler> handler) {
    g_handler.store(std::move(handler));
}

void installHandlerCallbacks(const std::shared_ptr<TesselHandler>& handler, bool includeLog) {
    const unsigned answered = handler ? handler->answeredMessages() : 0;
    if (includeLog) {
        if (answered & TesselHandler::Log) {
            tessel::Tessel::registerLogHandler(logThroughHandler);
        } else {
            tessel::Tessel::unRegisterLogHandler();
        }
    }
    if (answered & (TesselHandler::CRCCheckFail | TesselHandler::FileLengthError)) {
        tessel::Tessel::registerErrorHandler(askHandler);
    } else {
        tessel::Tessel::unRegisterErrorHandler();
    }
    if (answered & TesselHandler::ContentChange) {
        tessel::Tessel::registerContentChangeHandler(tellHandlerOfChange);
    } else {
        tessel::Tessel::unRegisterContentChangeHandler();
    }
}

tessel::LogHandler handlerLogCallback(const std::shared_ptr<TesselHandler>& handler) {
    return handler && (handler->answeredMessages() & TesselHandler::Log) ? logThroughHandler
                                                                         : nullptr;
}
