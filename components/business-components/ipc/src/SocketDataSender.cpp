#include "KestromIpc/SocketDataSender.h"

#include <charconv>
#include <utility>

#include "QANMacLog/QANMacLogC.h"
#include "log_redaction.h"

#define SENDER_LOG(...) \
    QANMacLogC_Logf(2, "SocketDataSender", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr const char* kGenericError = "ipc请求异常";

// A number's text as the platform's number object gives it: integers in decimal, other values
// in the shortest form that reads back to the same double.
std::string numberText(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    return std::string(buffer, result.ptr);
}

std::string forLog(const nlohmann::json& value) {
    return piplet::redactForLog(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QANSocketMsgData makeRecord(const std::string& type, const std::string& action,
                            const std::string& from, const nlohmann::json& info,
                            const std::optional<std::string>& to) {
    QANSocketMsgData message;
    message.type = type;
    message.action = action;
    message.from = from;
    message.to = to.value_or(SocketDataSender::kBroadcastTarget);
    message.info = SocketDataSender::changeDictionaryToStdMap(info);
    return message;
}

}  // namespace

SocketDataSender::StringMap SocketDataSender::changeDictionaryToStdMap(
    const nlohmann::json& dictionary) {
    StringMap map;
    if (!dictionary.is_object()) return map;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        const nlohmann::json& value = it.value();
        if (value.is_string()) {
            map[it.key()] = value.get<std::string>();
        } else if (value.is_number()) {
            map[it.key()] = numberText(value);
        } else if (value.is_boolean()) {
            map[it.key()] = value.get<bool>() ? "1" : "0";
        }
    }
    return map;
}

std::optional<nlohmann::json> SocketDataSender::changeStdMapToDictionary(
    const std::optional<StringMap>& map) {
    if (!map) return std::nullopt;
    nlohmann::json dictionary = nlohmann::json::object();
    for (const auto& [key, value] : *map) dictionary[key] = value;
    return dictionary;
}

std::optional<QANError> SocketDataSender::errorForResponse(const QANSocketMsgData& response,
                                                           int64_t code) {
    if (code == 0) return std::nullopt;
    std::string description = kGenericError;
    if (response.info) {
        auto found = response.info->find("error");
        if (found != response.info->end() && !found->second.empty()) description = found->second;
    }
    return QANError{kErrorDomain, code, description};
}

bool SocketDataSender::sendMessage(const std::string& action, const std::string& from,
                                   const nlohmann::json& info, const std::optional<std::string>& to,
                                   QANSocketEngine& engine) {
    SENDER_LOG("sendMessage: %s from: %s info:%s to:%s", action.c_str(), from.c_str(),
               forLog(info).c_str(), to ? to->c_str() : "(null)");
    if (from.empty()) return false;
    return engine.sendMessage(makeRecord("event", action, from, info, to));
}

bool SocketDataSender::sendRequest(const std::string& action, const std::string& from,
                                   const nlohmann::json& info, const std::optional<std::string>& to,
                                   ResponseCallback callback, QANSocketEngine& engine) {
    return sendRequest(action, from, info, to, std::move(callback), kDefaultTimeoutMs, engine);
}

bool SocketDataSender::sendRequest(const std::string& action, const std::string& from,
                                   const nlohmann::json& info, const std::optional<std::string>& to,
                                   ResponseCallback callback, int timeoutMs,
                                   QANSocketEngine& engine) {
    if (from.empty()) return false;
    SENDER_LOG("sendRequest: %s from: %s info:%s to:%s timeout:%d", action.c_str(), from.c_str(),
               forLog(info).c_str(), to ? to->c_str() : "(null)", timeoutMs);
    auto outcome = [callback = std::move(callback)](const QANSocketMsgData& response,
                                                    int64_t code) {
        if (!callback) return;
        callback(changeStdMapToDictionary(response.info), errorForResponse(response, code));
    };
    return engine.sendRequest(makeRecord("request", action, from, info, to), std::move(outcome),
                              timeoutMs);
}
