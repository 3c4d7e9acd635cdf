#include "Servalo/QANMsgQueue.h"

#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <utility>
#include <vector>

#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "qan/dispatch/timer.h"

namespace servalo {

namespace {

constexpr const char* kTimedOutText = "Request timed out";
constexpr const char* kCapacityText = "Queue capacity exceeded";
constexpr const char* kClearedText = "Queue cleared";

// The request id of a request tracked until it is answered; empty for any other message.
std::string trackedId(const QANMsgQueue::Message& message) {
    if (fields::text(message, "type") != "request" ||
        fields::number(message, "timeout_ms").value_or(0) <= 0) {
        return {};
    }
    return fields::text(message, "request_id");
}

// Queued messages are never changed: a tracked request is shared by the queue and the pending
// requests instead of being copied into both.
using SharedMessage = std::shared_ptr<const QANMsgQueue::Message>;

// A message waiting to be handed out, with the bytes it came in as when it was given them.
struct Queued {
    SharedMessage message;
    std::string received;
    std::string trackedId;
};

// A tracked request; its time-out runs from `handedOut` (seconds since 1970), 0 while it waits.
struct Pending {
    SharedMessage message;
    double handedOut = 0;
};

}  // namespace

struct QANMsgQueue::State : std::enable_shared_from_this<QANMsgQueue::State> {
    using Report = std::pair<Message, QANError>;

    State(std::string id, uint64_t cap, qan::dispatch::Queue& ctx, Clock clk, bool timer)
        : identifier(std::move(id)),
          capacity(cap),
          context(ctx),
          clock(std::move(clk)),
          useTimer(timer) {}

    const std::string identifier;
    const uint64_t capacity;
    qan::dispatch::Queue& context;
    const Clock clock;
    const bool useTimer;

    std::deque<Queued> msgList;
    std::map<std::string, Pending> pendingRequests;
    bool isReady = false;
    bool isCurrentlyProcessing = false;
    MessageHandler messageHandler;
    ErrorHandler errorHandler;
    std::unique_ptr<qan::dispatch::Timer> timeoutTimer;

    const char* name() const { return identifier.c_str(); }

    template <class F>
    void run(F&& f) {
        if (context.isCurrent()) {
            f(*this);
            return;
        }
        context.async([self = shared_from_this(), f = std::forward<F>(f)]() mutable { f(*self); });
    }

    template <class R, class F>
    R read(F&& f, R fallback) {
        if (context.isCurrent()) return f(*this);
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> result = promise->get_future();
        if (!context.async(
                [self = shared_from_this(), promise, f] { promise->set_value(f(*self)); })) {
            return fallback;
        }
        return result.get();
    }

    void report(std::vector<Report>& reports) {
        if (!errorHandler) return;
        for (auto& [message, error] : reports) errorHandler(message, error);
    }

    static Report makeReport(const SharedMessage& message, int64_t code, const char* text) {
        return {*message, QANError{kMsgQueueErrorDomain, code, text}};
    }

    void startTimerIfNeeded() {
        if (!useTimer || timeoutTimer || pendingRequests.empty()) return;
        std::weak_ptr<State> weak = weak_from_this();
        timeoutTimer = std::make_unique<qan::dispatch::Timer>(context, std::chrono::seconds(1),
                                                              std::chrono::seconds(1), [weak] {
                                                                  if (auto self = weak.lock())
                                                                      self->timeoutPass();
                                                              });
        timeoutTimer->start();
        SERVALO_LOG(LogLevel::Debug, "[MsgQueue-%s] Timeout timer started.", name());
    }

    void stopTimer() {
        if (!timeoutTimer) return;
        // Also safe from inside the timer's own tick: the destructor does not wait for itself.
        timeoutTimer.reset();
        SERVALO_LOG(LogLevel::Debug, "[MsgQueue-%s] Timeout timer stopped.", name());
    }

    void handOut() {
        while (isReady && !isCurrentlyProcessing && !msgList.empty()) {
            if (!messageHandler) {
                SERVALO_LOG(LogLevel::Warn,
                            "[MsgQueue-%s] Warning: Queue is ready, but messageHandler is not set.",
                            name());
                return;
            }
            isCurrentlyProcessing = true;
            Queued next = std::move(msgList.front());
            msgList.pop_front();
            SERVALO_LOG(LogLevel::Debug,
                        "[MsgQueue-%s] Processing message... Remaining in queue: %lu", name(),
                        static_cast<unsigned long>(msgList.size()));
            messageHandler(*next.message, next.received);
            if (!next.trackedId.empty()) {
                // Unless the answer came during the hand-out.
                auto it = pendingRequests.find(next.trackedId);
                if (it != pendingRequests.end()) {
                    it->second = {std::move(next.message), clock()};
                    startTimerIfNeeded();
                }
            }
            isCurrentlyProcessing = false;
        }
    }

    void add(Message message, std::string received) {
        std::vector<Report> reports;
        if (capacity > 0 && msgList.size() >= capacity) {
            reports.push_back(
                makeReport(msgList.front().message, kMsgQueueErrorCapacity, kCapacityText));
            msgList.pop_front();
            SERVALO_LOG(LogLevel::Warn, "[MsgQueue-%s] Capacity exceeded. Removed oldest message.",
                        name());
        }
        auto shared = std::make_shared<const Message>(std::move(message));
        std::string id = trackedId(*shared);
        if (!id.empty()) pendingRequests[id] = {shared, 0};
        msgList.push_back({std::move(shared), std::move(received), std::move(id)});
        SERVALO_LOG(
            LogLevel::Debug,
            "[MsgQueue-%s] Message added. Queue count: %lu, Pending requests: %lu, ready:%d",
            name(), static_cast<unsigned long>(msgList.size()),
            static_cast<unsigned long>(pendingRequests.size()), isReady ? 1 : 0);
        report(reports);
        handOut();
    }

    void clearAll(int64_t code) {
        std::vector<Report> reports;
        msgList.clear();
        for (const auto& [id, pending] : pendingRequests) {
            reports.push_back(makeReport(pending.message, code, kClearedText));
        }
        pendingRequests.clear();
        stopTimer();
        SERVALO_LOG(LogLevel::Info, "[MsgQueue-%s] All messages cleared with timeout.", name());
        report(reports);
    }

    void timeoutPass() {
        if (pendingRequests.empty()) {
            stopTimer();
            return;
        }
        double now = clock();
        std::vector<std::string> expired;
        for (const auto& [id, pending] : pendingRequests) {
            const double stamp = pending.handedOut;
            const double timeoutMs = fields::number(*pending.message, "timeout_ms").value_or(0);
            if (timeoutMs < kMsgQueueNeverTimesOutMs && stamp > 0 &&
                (now - stamp) * 1000 >= timeoutMs) {
                expired.push_back(id);
            }
        }
        std::vector<Report> reports;
        if (!expired.empty()) {
            std::string ids;
            for (const auto& id : expired) ids += (ids.empty() ? "" : ",") + id;
            SERVALO_LOG(LogLevel::Warn, "[MsgQueue-%s] Found %lu timed-out requests. ids:%s",
                        name(), static_cast<unsigned long>(expired.size()), ids.c_str());
            for (const auto& id : expired) {
                auto it = pendingRequests.find(id);
                if (it == pendingRequests.end()) continue;
                reports.push_back(
                    makeReport(it->second.message, kMsgQueueErrorTimeout, kTimedOutText));
                pendingRequests.erase(it);
            }
            std::erase_if(msgList, [&](const Queued& q) {
                if (fields::text(*q.message, "type") != "request") return false;
                const std::string id = fields::text(*q.message, "request_id");
                for (const auto& e : expired) {
                    if (e == id) return true;
                }
                return false;
            });
            SERVALO_LOG(LogLevel::Info,
                        "[MsgQueue-%s] Removed timed-out requests from main queue. New queue "
                        "count: %lu",
                        name(), static_cast<unsigned long>(msgList.size()));
        }
        if (pendingRequests.empty()) stopTimer();
        report(reports);
    }

    // A "startApp" from `sender` (with that pid, when given) among the unsent messages and,
    // with `pendingToo`, among the pending requests.
    bool findStartApp(const std::string& sender, const std::optional<int64_t>& pid,
                      bool pendingToo) const {
        if (sender.empty()) return false;
        auto matches = [&](const Message& m) {
            if (fields::text(m, "from") != sender || fields::text(m, "action") != "startApp") {
                return false;
            }
            if (!pid) return true;
            auto own = fields::integer(m, "pid");
            return own && *own == *pid;
        };
        for (const auto& q : msgList) {
            if (matches(*q.message)) return true;
        }
        if (pendingToo) {
            for (const auto& [id, pending] : pendingRequests) {
                if (matches(*pending.message)) return true;
            }
        }
        return false;
    }
};

double QANMsgQueue::systemClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

QANMsgQueue::QANMsgQueue(std::string identifier, uint64_t capacity, qan::dispatch::Queue& context,
                         Clock clock, bool startTimer)
    : state_(std::make_shared<State>(std::move(identifier), capacity, context,
                                     clock ? std::move(clock) : Clock(systemClock), startTimer)) {}

QANMsgQueue::~QANMsgQueue() {
    SERVALO_LOG(LogLevel::Debug, "[MsgQueue-%s] dealloc", state_->name());
    // The timer belongs to the context's thread; a context that no longer runs drops the
    // task, and the timer then goes with the last reference to the state.
    state_->run([](State& s) { s.stopTimer(); });
}

void QANMsgQueue::setMessageHandler(MessageHandler handler) {
    state_->run([handler = std::move(handler)](State& s) mutable {
        s.messageHandler = std::move(handler);
    });
}

void QANMsgQueue::setErrorHandler(ErrorHandler handler) {
    state_->run(
        [handler = std::move(handler)](State& s) mutable { s.errorHandler = std::move(handler); });
}

const std::string& QANMsgQueue::identifier() const { return state_->identifier; }

bool QANMsgQueue::isReady() const {
    return state_->read<bool>([](State& s) { return s.isReady; }, false);
}

std::size_t QANMsgQueue::messageCount() const {
    return state_->read<std::size_t>([](State& s) { return s.msgList.size(); }, 0);
}

std::size_t QANMsgQueue::pendingRequestCount() const {
    return state_->read<std::size_t>([](State& s) { return s.pendingRequests.size(); }, 0);
}

bool QANMsgQueue::hasStartAppRequestFrom(const std::string& sender,
                                         std::optional<int64_t> pid) const {
    return state_->read<bool>([&](State& s) { return s.findStartApp(sender, pid, true); }, false);
}

bool QANMsgQueue::hasPendingStartAppInQueueFrom(const std::string& sender,
                                                std::optional<int64_t> pid) const {
    return state_->read<bool>([&](State& s) { return s.findStartApp(sender, pid, false); }, false);
}

void QANMsgQueue::addMessage(Message message, std::string received) {
    if (!message.is_object() || message.empty()) {
        SERVALO_LOG(LogLevel::Error, "[MsgQueue-%s] Invalid message provided.", state_->name());
        return;
    }
    state_->run([message = std::move(message), received = std::move(received)](State& s) mutable {
        s.add(std::move(message), std::move(received));
    });
}

void QANMsgQueue::handleResponse(const std::string& requestId) {
    if (requestId.empty()) return;
    // The timer is left to its next tick, which stops it when nothing is pending any more:
    // stopping and restarting it around every answered request would cost a wake-up of the
    // timer thread per request.
    if (state_->context.isCurrent()) {
        state_->pendingRequests.erase(requestId);  // every message's path: no copy of the id
        return;
    }
    state_->run([id = requestId](State& s) { s.pendingRequests.erase(id); });
}

void QANMsgQueue::startProcessing() {
    state_->run([](State& s) {
        if (s.isReady) return;
        s.isReady = true;
        SERVALO_LOG(LogLevel::Info, "[MsgQueue-%s] Processing started.", s.name());
        s.handOut();
    });
}

void QANMsgQueue::stopProcessing() {
    state_->run([](State& s) {
        s.isReady = false;
        SERVALO_LOG(LogLevel::Info, "[MsgQueue-%s] Processing stopped.", s.name());
        s.clearAll(kMsgQueueErrorCleared);
    });
}

void QANMsgQueue::pauseProcessing() {
    state_->run([](State& s) {
        s.isReady = false;
        SERVALO_LOG(LogLevel::Info,
                    "[MsgQueue-%s] Processing paused. Queue count: %lu (messages preserved for "
                    "retry)",
                    s.name(), static_cast<unsigned long>(s.msgList.size()));
    });
}

void QANMsgQueue::clearAllMessagesWithError(int64_t code) {
    state_->run([code](State& s) { s.clearAll(code); });
}

void QANMsgQueue::clearMessageFrom(const std::string& sender) {
    state_->run([sender](State& s) {
        std::erase_if(s.msgList,
                      [&](const Queued& q) { return fields::text(*q.message, "from") == sender; });
        std::erase_if(s.pendingRequests, [&](const auto& entry) {
            return fields::text(*entry.second.message, "from") == sender;
        });
        if (s.pendingRequests.empty()) s.stopTimer();
        SERVALO_LOG(LogLevel::Info, "[MsgQueue-%s] clearMessageFrom：%s", s.name(), sender.c_str());
    });
}

void QANMsgQueue::removeMessagesWithAction(const std::string& action) {
    if (action.empty()) return;
    state_->run([action](State& s) {
        std::size_t removed = std::erase_if(s.msgList, [&](const Queued& q) {
            return fields::text(*q.message, "action") == action;
        });
        if (removed > 0) {
            SERVALO_LOG(LogLevel::Info,
                        "[MsgQueue-%s] Removed %lu pending(unsent) messages with action '%s'. "
                        "Queue count: %lu",
                        s.name(), static_cast<unsigned long>(removed), action.c_str(),
                        static_cast<unsigned long>(s.msgList.size()));
        }
    });
}

void QANMsgQueue::reinsertMessageAtFront(Message message) {
    if (!message.is_object() || message.empty()) {
        SERVALO_LOG(LogLevel::Error,
                    "[MsgQueue-%s] reinsertMessageAtFront: Invalid message provided.",
                    state_->name());
        return;
    }
    state_->run([message = std::move(message)](State& s) mutable {
        auto shared = std::make_shared<const Message>(std::move(message));
        std::string id = trackedId(*shared);
        if (!id.empty() && s.pendingRequests.count(id) == 0) {
            s.pendingRequests.emplace(id, Pending{shared, s.clock()});
        }
        s.msgList.push_front({std::move(shared), {}, std::move(id)});
        s.startTimerIfNeeded();
        SERVALO_LOG(LogLevel::Info, "[MsgQueue-%s] Message reinserted at front. Queue count: %lu",
                    s.name(), static_cast<unsigned long>(s.msgList.size()));
    });
}

void QANMsgQueue::runTimeoutPass() {
    state_->run([](State& s) { s.timeoutPass(); });
}

}  // namespace servalo
