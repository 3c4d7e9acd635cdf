// Messages the backend pushes: parsed, handed to the receivers, broadcast and acknowledged.

#include "LongLinkCore.h"
#include "LongLinkLog.h"
#include "QANLongLink/SseLineSplitter.h"
#include "qan/notify/distributed_notification_center.h"

void QANLongLink::Core::handleText(const std::string& text) {
    LONGLINK_INFO("didReceiveMessageWithString:%@", text.c_str());
    tap("in", "msg_recv", text);
    if (!isValidUtf8(text)) {
        LONGLINK_INFO("字符串转换为NSData失败");
        return;
    }
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        LONGLINK_INFO("JSON解析失败或不是字典格式");
        return;
    }
    const auto response = WebSocketResponse::fromJson(json);
    const std::string itemsText = nlohmann::json(response->items).dump();
    LONGLINK_INFO("response info: ret:%ld, msg:%@, items:%@", static_cast<long>(response->ret),
                  response->msg ? response->msg->c_str() : nullptr, itemsText.c_str());
    if (response->items.empty()) {
        LONGLINK_INFO("响应无Items");
        return;
    }
    for (const auto& element : response->items)
        if (auto item = TaskMessageReponseItem::fromJson(element)) publishPushMsg(*item);
    LONGLINK_INFO("处理完成 %ld 个推送item", static_cast<long>(response->items.size()));
}

void QANLongLink::Core::publishPushMsg(const TaskMessageReponseItem& item) {
    const char* none = nullptr;
    LONGLINK_INFO("publishPushMsg taskId:%@, businessId:%@, type:%ld, content:%@",
                  item.taskId ? item.taskId->c_str() : none,
                  item.businessId ? item.businessId->c_str() : none, static_cast<long>(item.type),
                  item.content ? item.content->c_str() : none);

    std::vector<std::shared_ptr<const WSReceiver>> copy;
    {
        std::lock_guard lock(mutex);
        copy = receivers;
    }
    for (const auto& receiver : copy) {
        try {
            (*receiver)(item);
        } catch (const std::exception& e) {
            LONGLINK_ERROR("receiver failed: %@", e.what());
        } catch (...) {
            LONGLINK_ERROR("receiver failed");
        }
    }

    LONGLINK_INFO("广播push消息:%@", item.taskId ? item.taskId->c_str() : none);
    std::string error;
    const std::string userInfo =
        item.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!qan::notify::DistributedNotificationCenter::defaultCenter().post(
            QANLongLinkPushNotification, userInfo, &error))
        LONGLINK_ERROR("广播push消息失败: %@", error.c_str());

    sendCallBack(item);
}
