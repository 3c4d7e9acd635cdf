#pragma once
// Turns each push item of the long link into a "remotePushForward" event for the store and
// hands it to the message centre, which starts the store hidden when it is not running and
// delivers the event once the store registers.
//
//   auto& forwarder = servalo::ServaloPushForwarder::sharedForwarder();
//   forwarder.setCenter(&center);
//   forwarder.forwardPushItem(&item);     // from any thread
//   forwarder.setCenter(nullptr);         // before the centre goes away
//
// Failures are logged under "ServaloPushForwarder" and drop the item; nothing is retried.

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANLongLink/LongLinkMessages.h"

namespace servalo {

class QANMessageCenter;

class ServaloPushForwarder {
  public:
    static constexpr const char* kAction = "remotePushForward";
    static constexpr const char* kPushItemKey = "push_item";

    // Made on first use; lives for the process.
    static ServaloPushForwarder& sharedForwarder();

    ServaloPushForwarder() = default;
    ServaloPushForwarder(const ServaloPushForwarder&) = delete;
    ServaloPushForwarder& operator=(const ServaloPushForwarder&) = delete;

    // The centre is not owned. Once setCenter(nullptr) returns, no forward is using the old
    // one, so the centre may then be destroyed.
    void setCenter(QANMessageCenter* center);
    // A null item does nothing.
    void forwardPushItem(const TaskMessageReponseItem* item);

    // The event for the store carrying `pushItemText`.
    static nlohmann::json makeEvent(const std::string& pushItemText);
    // The item as compact JSON text; nothing when it cannot be written (text that is not UTF-8).
    static std::optional<std::string> pushItemText(const TaskMessageReponseItem& item);

  private:
    std::mutex mutex_;  // held across a hand-off, so that a centre is never used after release
    QANMessageCenter* center_ = nullptr;
};

}  // namespace servalo
