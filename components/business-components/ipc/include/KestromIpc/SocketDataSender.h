#pragma once
// IPC events and requests from dictionaries, without building the record by hand.
//
//   nlohmann::json info = {{"package", "com.example.app"}, {"slot", 0}};
//   SocketDataSender::sendMessage("appInstalled", "appstore", info, "engine");
//   SocketDataSender::sendRequest("getAndroidDiskInfo", "appstore", info, "engine",
//       [](const std::optional<nlohmann::json>& info, const std::optional<QANError>& error) {
//           if (error) show(error->message);      // domain "SocketErrorDomain"
//       });
//
// Dictionaries are JSON objects: text values go in as they are, numbers as their decimal
// text, booleans as "1" or "0"; nested objects, arrays and nulls are dropped. A missing
// receiver (nullopt) sends to the service's broadcast target "boastcast". The sender only
// decides whether anything is sent: the engine fills in its own registered name and pid.
// Callbacks run on the engine's processing queue, never on the main thread.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANSocketClient/QANSocketEngine.h"
#include "qan/error/qan_error.h"

class SocketDataSender {
  public:
    using StringMap = std::map<std::string, std::string>;
    using ResponseCallback = std::function<void(const std::optional<nlohmann::json>& info,
                                                const std::optional<QANError>& error)>;

    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr const char* kBroadcastTarget = "boastcast";
    static constexpr const char* kErrorDomain = "SocketErrorDomain";

    // True when the engine accepted the event for sending; false with an empty sender.
    static bool sendMessage(const std::string& action, const std::string& from,
                            const nlohmann::json& info, const std::optional<std::string>& to,
                            QANSocketEngine& engine = getSharedQANSocketEngineInstance());
    static bool sendRequest(const std::string& action, const std::string& from,
                            const nlohmann::json& info, const std::optional<std::string>& to,
                            ResponseCallback callback,
                            QANSocketEngine& engine = getSharedQANSocketEngineInstance());
    static bool sendRequest(const std::string& action, const std::string& from,
                            const nlohmann::json& info, const std::optional<std::string>& to,
                            ResponseCallback callback, int timeoutMs,
                            QANSocketEngine& engine = getSharedQANSocketEngineInstance());

    static StringMap changeDictionaryToStdMap(const nlohmann::json& dictionary);
    static std::optional<nlohmann::json> changeStdMapToDictionary(
        const std::optional<StringMap>& map);
    // The callback's arguments for an engine outcome.
    static std::optional<QANError> errorForResponse(const QANSocketMsgData& response, int64_t code);
};
