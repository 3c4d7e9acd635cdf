#pragma once
// One IPC record: the JSON object carried in one frame.
//
//   QANSocketMsgData msg;
//   msg.type = "request";
//   msg.action = "getAndroidDiskInfo";
//   msg.to = "engine";
//   msg.info = std::map<std::string, std::string>{{"path", "/data"}};
//   std::optional<std::string> text = msg.to_json();   // empty only for text that is not UTF-8
//   std::optional<QANSocketMsgData> back = QANSocketMsgData::from_json(*text);
//
// The text is compact with members in byte order of their keys:
// action, error_code, from, info, pid, request_id, timeout_ms, to, type.
// Absent info and present-but-empty info are different states and both survive a round trip.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Codes the library itself puts into `error_code`; the text goes to info "error".
inline constexpr int64_t kQANSocketErrorServiceRestarted = 1002;
inline constexpr int64_t kQANSocketErrorHandlerFailed = 1003;
inline constexpr int64_t kQANSocketErrorNoHandler = 1004;

struct QANSocketMsgData {
    std::string type;
    std::string action;
    std::string from;
    std::string to;
    int32_t pid = -1;
    std::optional<std::map<std::string, std::string>> info;
    std::string request_id;
    int64_t error_code = 0;
    int64_t timeout_ms = 0;

    // Empty when a string field is not valid UTF-8; nothing is thrown.
    [[nodiscard]] std::optional<std::string> to_json() const;
    // Empty when the text is not an acceptable record; there is never a partial record.
    [[nodiscard]] static std::optional<QANSocketMsgData> from_json(std::string_view text);

    bool operator==(const QANSocketMsgData&) const = default;
};

// Member `key` of an object as a 32-bit integer: integers and decimal strings ("42abc" gives
// 42); anything else, or a value outside 32 bits, gives `defaultValue`.
int32_t SafeGetInt(const nlohmann::json& value, const std::string& key, int32_t defaultValue);
// The same reading without narrowing, for the 64-bit fields of the record.
int64_t SafeGetInt64(const nlohmann::json& value, const std::string& key, int64_t defaultValue);
