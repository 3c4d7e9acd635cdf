#pragma once
// The gate in front of a target that may be absent: messages wait in arrival order while the
// target is not ready and leave one at a time, oldest first, once it is. Requests with a
// `request_id` and a positive `timeout_ms` are tracked until a message with the same id passes
// through the service; those not answered in time, or cleared, go to the error handler.
//
//   QANMsgQueue queue("engine", 0, loop);                 // state lives on `loop`
//   queue.setMessageHandler([&](const nlohmann::json& m, std::string_view received) {
//       deliver(m, received);                             // received: see MessageHandler
//   });
//   queue.setErrorHandler([&](const nlohmann::json& m, const QANError& e) { answer(m, e); });
//   queue.addMessage(message, bytes);                     // waits: not ready yet
//   queue.startProcessing();                              // hands it out
//
// Every operation runs on the context queue in call order: in place when called there, else
// posted. Reads wait for the context when called elsewhere. Both handlers run on the context,
// outside the queue's bookkeeping, so they may call back into the queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qan/dispatch/queue.h"
#include "qan/error/qan_error.h"

namespace servalo {

inline constexpr const char* kMsgQueueErrorDomain = "QANMsgQueueErrorDomain";
inline constexpr int64_t kMsgQueueErrorTimeout = 1001;
inline constexpr int64_t kMsgQueueErrorCapacity = 1002;
inline constexpr int64_t kMsgQueueErrorCleared = 10000;
// A `timeout_ms` at or above this never expires.
inline constexpr double kMsgQueueNeverTimesOutMs = 2147483646.0;

class QANMsgQueue {
  public:
    using Message = nlohmann::json;
    // `received`: the bytes the message came in as, to be passed on unchanged; empty when
    // it was added without them.
    using MessageHandler = std::function<void(const Message& message, std::string_view received)>;
    using ErrorHandler = std::function<void(const Message& message, const QANError& error)>;
    // Seconds since 1970.
    using Clock = std::function<double()>;

    static double systemClock();

    // With `startTimer` false no ticking timer is made and the owner runs runTimeoutPass().
    QANMsgQueue(std::string identifier, uint64_t capacity, qan::dispatch::Queue& context,
                Clock clock = systemClock, bool startTimer = true);
    ~QANMsgQueue();
    QANMsgQueue(const QANMsgQueue&) = delete;
    QANMsgQueue& operator=(const QANMsgQueue&) = delete;

    // Set once, before any message is added.
    void setMessageHandler(MessageHandler handler);
    void setErrorHandler(ErrorHandler handler);

    const std::string& identifier() const;
    bool isReady() const;
    std::size_t messageCount() const;
    std::size_t pendingRequestCount() const;
    bool hasStartAppRequestFrom(const std::string& sender,
                                std::optional<int64_t> pid = std::nullopt) const;
    bool hasPendingStartAppInQueueFrom(const std::string& sender, std::optional<int64_t> pid) const;

    // `received`, when given, is `message` as the bytes it came in as.
    void addMessage(Message message, std::string received = {});
    // A message with this request id passed through the service: the request is answered.
    void handleResponse(const std::string& requestId);
    void startProcessing();
    void stopProcessing();
    void pauseProcessing();
    void clearAllMessagesWithError(int64_t code);
    void clearMessageFrom(const std::string& sender);
    void removeMessagesWithAction(const std::string& action);
    void reinsertMessageAtFront(Message message);
    // One tick of the time-out timer.
    void runTimeoutPass();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace servalo
