#pragma once
// The JSON messages of the long link: what the client reports and what the backend pushes.
//
//   ClientReportMessage connect;
//   connect.type = ClientReportMessage::kTypeConnect;
//   connect.guid = sentu36;
//   ws.sendString(connect.toJsonText(), &error);
//
//   auto response = WebSocketResponse::fromJson(nlohmann::json::parse(text));
//   for (const auto& element : response->items)
//       if (auto item = TaskMessageReponseItem::fromJson(element)) handle(*item);
//
// A field without a value is left out of the JSON it is written to. Read fields convert
// values of another JSON type as a JSON-to-model mapping does: a number becomes its text for
// a string field, a numeric text becomes a number for an integer field; anything else leaves
// the field without a value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ClientEventInfo {
    std::optional<int64_t> eventType;      // "event_type"
    std::optional<std::string> eventData;  // "event_data"

    nlohmann::json toJson() const;
};

struct Attr {
    std::optional<nlohmann::json> installedGameList;  // "installed_game_list", an array
    std::optional<nlohmann::json> runningGameList;    // "running_game_list", an array
    std::optional<nlohmann::json> envInfo;            // "env_info", a dictionary
    std::optional<nlohmann::json> extInfo;            // "ext_info", a dictionary
    std::optional<ClientEventInfo> clientEventInfo;   // "client_event_info"

    nlohmann::json toJson() const;
};

struct CallBackMsg {
    std::optional<std::string> taskId;      // "task_id"
    std::optional<std::string> businessId;  // "business_id"
    int64_t type = 0;                       // "type"
    std::optional<std::string> content;     // "content"

    nlohmann::json toJson() const;
};

struct ClientReportMessage {
    static constexpr int64_t kTypeConnect = 1;
    static constexpr int64_t kTypeHeartbeat = 2;
    static constexpr int64_t kTypeCallback = 6;

    std::string guid;                     // "guid"
    std::optional<std::string> openId;    // "openId"
    int64_t type = -1;                    // "type"
    std::optional<Attr> attr;             // "attr"
    std::optional<CallBackMsg> callback;  // "callback"
    std::optional<std::string> ip;        // "ip"

    nlohmann::json toJson() const;
    // Compact JSON text.
    std::string toJsonText() const;
};

struct TaskMessageReponseItem {
    std::optional<std::string> taskId;      // "TaskId"
    std::optional<std::string> businessId;  // "BusinessId"
    int64_t type = 0;                       // "Type"
    std::optional<std::string> content;     // "Content"
    int64_t endTime = 0;                    // "EndTime"
    std::optional<std::string> openId;      // "OpenId"

    // std::nullopt when `json` is not an object.
    static std::optional<TaskMessageReponseItem> fromJson(const nlohmann::json& json);
    // The keys above; absent strings left out.
    nlohmann::json toJson() const;

    bool operator==(const TaskMessageReponseItem&) const = default;
};

struct WebSocketResponse {
    int64_t ret = 0;                    // "Ret"
    std::optional<std::string> msg;     // "Msg"
    std::vector<nlohmann::json> items;  // "Items": the raw elements, mapped one by one later

    // std::nullopt when `json` is not an object.
    static std::optional<WebSocketResponse> fromJson(const nlohmann::json& json);
};
