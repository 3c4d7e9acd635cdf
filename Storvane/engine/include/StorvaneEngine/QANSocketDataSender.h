#pragma once
// One-way IPC events of the store, sent in the name of the service ("service" as `from`).
//
//   QANSocketDataSender::sendMessage("restartAppStore", std::nullopt, "service");
//   QANSocketDataSender::sendMessage("fetchInstalledApps", nlohmann::json::object(), "wine");
//
// Text values go as they are, numbers as their decimal text; other values are dropped. No
// target means a broadcast.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QANSocketDataSender {
  public:
    // Hands the event to the IPC client; the answer is whether it took it.
    using Transport = std::function<bool(const std::string& action, const nlohmann::json& info,
                                         const std::optional<std::string>& to)>;

    static bool sendMessage(const std::string& action, const std::optional<nlohmann::json>& info,
                            const std::optional<std::string>& to);

    // Replaces the IPC client (an empty transport restores it); for tests of the senders.
    static void setTransport(Transport transport);
};
