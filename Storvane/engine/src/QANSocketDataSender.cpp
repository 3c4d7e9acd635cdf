#include "StorvaneEngine/QANSocketDataSender.h"

#include <mutex>

#include "KestromIpc/SocketDataSender.h"
#include "QANMacLog/QANMacLogC.h"

namespace {

std::mutex& transportMutex() {
    static std::mutex mutex;
    return mutex;
}

QANSocketDataSender::Transport& installedTransport() {
    static QANSocketDataSender::Transport transport;
    return transport;
}

// Text as it is, numbers as decimal text; anything else is left out.
nlohmann::json textValuesOf(const std::optional<nlohmann::json>& info) {
    nlohmann::json kept = nlohmann::json::object();
    if (!info || !info->is_object()) return kept;
    for (const auto& [key, value] : info->items()) {
        if (value.is_string()) {
            kept[key] = value;
        } else if (value.is_number()) {
            kept[key] = value.dump();
        }
    }
    return kept;
}

}  // namespace

bool QANSocketDataSender::sendMessage(const std::string& action,
                                      const std::optional<nlohmann::json>& info,
                                      const std::optional<std::string>& to) {
    const nlohmann::json kept = textValuesOf(info);
    QANMacLogC_Logf(2, "QANSocketDataSender", __FILE__, __func__, __LINE__,
                    "sendMessage: %@ info:%@", action.c_str(), kept.dump().c_str());
    Transport transport;
    {
        std::lock_guard lock(transportMutex());
        transport = installedTransport();
    }
    if (transport) return transport(action, kept, to);
    return SocketDataSender::sendMessage(action, "service", kept, to);
}

void QANSocketDataSender::setTransport(Transport transport) {
    std::lock_guard lock(transportMutex());
    installedTransport() = std::move(transport);
}
