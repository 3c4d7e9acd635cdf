#include "Servalo/LongLink/ServaloPushForwarder.h"

#include <exception>

#include "LongLinkLog.h"
#include "Servalo/QANMessageCenter.h"
#include "Servalo/service_messages.h"

namespace servalo {

using longlink_log::kForwarderTag;
using longlink_log::textOrNull;

ServaloPushForwarder& ServaloPushForwarder::sharedForwarder() {
    static auto* forwarder = new ServaloPushForwarder();  // outlives every long-link thread
    return *forwarder;
}

void ServaloPushForwarder::setCenter(QANMessageCenter* center) {
    std::lock_guard lock(mutex_);
    center_ = center;
}

nlohmann::json ServaloPushForwarder::makeEvent(const std::string& pushItemText) {
    return {{"type", "event"},
            {"from", messages::kService},
            {"to", messages::kStore},
            {"action", kAction},
            {"info", {{kPushItemKey, pushItemText}}}};
}

std::optional<std::string> ServaloPushForwarder::pushItemText(const TaskMessageReponseItem& item) {
    try {
        std::string text = item.toJson().dump();
        if (text.empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ServaloPushForwarder::forwardPushItem(const TaskMessageReponseItem* item) {
    if (!item) return;
    const char* taskId = textOrNull(item->taskId);
    std::lock_guard lock(mutex_);
    if (!center_) {
        SERVALO_LONGLINK_LOG(QANMacLogLevelError, kForwarderTag,
                             "MessageCenter 未绑定，推送无法转发 taskId=%@", taskId);
        return;
    }
    const std::optional<std::string> itemText = pushItemText(*item);
    if (!itemText) {
        SERVALO_LONGLINK_LOG(QANMacLogLevelError, kForwarderTag, "推送序列化失败，丢弃 taskId=%@",
                             taskId);
        return;
    }
    const nlohmann::json event = makeEvent(*itemText);
    std::string body;
    try {
        body = event.dump();
    } catch (const std::exception& error) {
        SERVALO_LONGLINK_LOG(QANMacLogLevelError, kForwarderTag,
                             "IPC 消息序列化失败 taskId=%@ error=%@", taskId, error.what());
        return;
    }
    SERVALO_LONGLINK_LOG(QANMacLogLevelInfo, kForwarderTag,
                         "转发推送给商店 taskId=%@ businessId=%@ type=%ld", taskId,
                         textOrNull(item->businessId), static_cast<long>(item->type));
    center_->handleToStoreEvent(event, body);
}

}  // namespace servalo
