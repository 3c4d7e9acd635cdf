#include "qan_engine/engine_session.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <unistd.h>

#include "engine_log.h"
#include "qan/paths/paths.h"
#include "qan_engine/engine_messages.h"

namespace qan_engine {

namespace {

std::string socketPathFor(const EngineOptions& options) {
    if (!options.socketPath.empty()) return options.socketPath;
    const qan::paths::SocketPath path =
        qan::paths::socketPath("qanMac." + std::to_string(getuid()) + ".socket");
    return path ? path.path().string() : std::string();
}

}  // namespace

EngineSession::EngineSession(EngineOptions options)
    : options_(std::move(options)),
      registry_(options_.dataDir / "installs.json"),
      runner_(options_.dataDir / "logs"),
      behaviour_(options_.role, registry_, runner_, options_.dataDir),
      work_("com.velmora.qanmac.qan-engine.work"),
      // The stand-in never starts the service: an empty starter counts as a failed start.
      ipc_(socketPathFor(options_), QANServiceStarter{}) {}

EngineSession::~EngineSession() { stop(); }

bool EngineSession::start(std::string& error) {
    if (!registry_.load())
        QAN_ENGINE_LOG(QANMacLogLevelError, "%s; installs are refused", registry_.error().c_str());
    registerActions();
    ipc_.setMaxConnectRetries(0);
    const std::string role(roleName(options_.role));
    const auto deadline = std::chrono::steady_clock::now() + options_.connectTimeout;
    bool connected = false;
    do {
        connected = ipc_.connect(role, getpid());
    } while (!connected && !quitRequested() && std::chrono::steady_clock::now() < deadline);
    if (!connected) {
        error = "the service did not answer on its socket";
        return false;
    }
    QAN_ENGINE_LOG(QANMacLogLevelInfo, "joined the IPC as %s", role.c_str());
    if (!options_.notReady) addTimer(options_.readyDelay, {}, [this] { announceReady(); });
    if (options_.role == Role::Engine && !options_.noHeartbeat) {
        ipc_.sendMessage(heartbeat());
        addTimer(options_.heartbeatInterval, options_.heartbeatInterval,
                 [this] { ipc_.sendMessage(heartbeat()); });
    }
    return true;
}

void EngineSession::announceReady() {
    // Set first: a re-registration after a service restart then says the engine is ready.
    ipc_.engineReady = true;
    ipc_.sendMessage(readyBroadcast(options_.role, options_.reportUUID));
}

void EngineSession::registerActions() {
    std::map<std::string, QANSocketEngine::RequestHandler> requests;
    std::map<std::string, QANSocketEngine::MessageHandler> events;
    for (const EngineAction& action : engineActions()) {
        if (!action.takenBy(options_.role)) continue;
        const EngineAction* entry = &action;  // the table is static
        if (action.kind == ActionKind::Request) {
            requests[std::string(action.name)] = [this, entry](const QANSocketMsgData& request,
                                                               QANSocketEngine::Responder respond) {
                take(*entry, request, std::move(respond));
            };
        } else {
            events[std::string(action.name)] = [this, entry](const QANSocketMsgData& event) {
                take(*entry, event, std::nullopt);
            };
        }
    }
    ipc_.registerRequestHandler(requests);
    ipc_.registerMessageHandler(events);
}

void EngineSession::noteReceived() {
    const int64_t count = ++received_;
    if (options_.crashAfter > 0 && count >= options_.crashAfter) {
        QAN_ENGINE_LOG(QANMacLogLevelWarn, "crashing as scripted after %lld messages",
                       static_cast<long long>(count));
        QANMacLog::flushAllLogs();
        ::kill(getpid(), SIGKILL);
    }
}

void EngineSession::take(const EngineAction& action, const QANSocketMsgData& message,
                         std::optional<QANSocketEngine::Responder> respond) {
    noteReceived();
    if (respond && options_.noAnswer) {
        QAN_ENGINE_LOG(QANMacLogLevelInfo, "%s left unanswered as scripted",
                       message.action.c_str());
        return;
    }
    auto delay = options_.delays.find(message.action);
    if (delay == options_.delays.end() || delay->second.count() == 0) {
        handle(action, message, respond);
        return;
    }
    addTimer(delay->second, {},
             [this, &action, message, respond] { handle(action, message, respond); });
}

void EngineSession::handle(const EngineAction& action, const QANSocketMsgData& message,
                           const std::optional<QANSocketEngine::Responder>& respond) {
    auto failure = options_.failures.find(message.action);
    if (failure != options_.failures.end()) {
        QAN_ENGINE_LOG(QANMacLogLevelInfo, "%s fails as scripted", message.action.c_str());
        if (respond)
            (*respond)(errorAnswer(message.action, failure->second.code, failure->second.text));
        return;
    }
    ActionOutcome outcome;
    try {
        outcome = (behaviour_.*action.handle)(message);
    } catch (const std::exception& e) {
        // Delayed actions run on the work queue, outside the IPC engine's own guard.
        QAN_ENGINE_LOG(QANMacLogLevelError, "%s failed: %s", message.action.c_str(), e.what());
        outcome = {};
        outcome.response = errorAnswer(message.action, kQANSocketErrorHandlerFailed, e.what());
    }
    if (respond && outcome.response) (*respond)(*outcome.response);
    for (const QANSocketMsgData& next : outcome.messages) ipc_.sendMessage(next);
    if (outcome.quit) requestQuit();
}

void EngineSession::addTimer(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                             qan::dispatch::Task task) {
    std::lock_guard lock(timersMutex_);
    if (stopping_) return;
    auto timer = std::make_unique<qan::dispatch::Timer>(work_, delay, interval, std::move(task));
    timer->start();
    timers_.push_back(std::move(timer));
}

void EngineSession::waitForQuit() {
    std::unique_lock lock(quitMutex_);
    quitChanged_.wait(lock, [this] { return quit_; });
}

bool EngineSession::quitRequested() {
    std::lock_guard lock(quitMutex_);
    return quit_;
}

void EngineSession::requestQuit() {
    {
        std::lock_guard lock(quitMutex_);
        quit_ = true;
    }
    quitChanged_.notify_all();
}

void EngineSession::stop() {
    std::vector<std::unique_ptr<qan::dispatch::Timer>> timers;
    {
        std::lock_guard lock(timersMutex_);
        stopping_ = true;
        timers.swap(timers_);
    }
    timers.clear();  // cancels, and waits for a callback running now
    ipc_.disconnect();
    runner_.stopAll();
}

}  // namespace qan_engine
