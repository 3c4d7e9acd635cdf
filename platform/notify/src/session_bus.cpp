#include "session_bus.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include "bus_signal_format.h"
#include "payload.h"

namespace qan::notify::internal {

namespace {

// Bounds the cache of sender users in a long-running process that hears many short-lived
// senders; a cleared entry is simply looked up again.
constexpr std::size_t kMaxCachedSenders = 512;

std::string describe(int negativeErrno) { return std::strerror(-negativeErrno); }

}  // namespace

std::unique_ptr<SessionBus> SessionBus::connect(Receiver receiver, LostHandler onLost,
                                                std::string& error) {
    auto connection = BusConnection::openUserBus(std::move(onLost), error);
    if (!connection) return nullptr;
    std::unique_ptr<SessionBus> session(new SessionBus(std::move(receiver), std::move(connection)));
    // Both calls wait for the bus: once connect() returns, signals posted by others arrive.
    const int r = session->connection_->withBus([&](sd_bus* bus) {
        const char* unique = nullptr;
        int result = sd_bus_get_unique_name(bus, &unique);
        if (result < 0) {
            error = "cannot connect to the D-Bus session bus: " + describe(result);
            return result;
        }
        session->uniqueName_ = unique;
        result = sd_bus_match_signal(bus, &session->slot_, nullptr, kSignalPath, kSignalInterface,
                                     kSignalMember, &SessionBus::onSignal, session.get());
        if (result < 0) error = "cannot subscribe on the D-Bus session bus: " + describe(result);
        return result;
    });
    if (r < 0) return nullptr;
    session->connection_->start();
    return session;
}

SessionBus::SessionBus(Receiver receiver, std::unique_ptr<BusConnection> connection)
    : receiver_(std::move(receiver)), connection_(std::move(connection)) {}

SessionBus::~SessionBus() {
    connection_->stop();
    sd_bus_slot_unref(slot_);
}

SessionBus::EmitResult SessionBus::emit(const std::string& name, const std::string& userInfo,
                                        std::string& error) {
    bool stillOpen = true;
    const int r = connection_->withBus([&](sd_bus* bus) {
        int result = sd_bus_emit_signal(bus, kSignalPath, kSignalInterface, kSignalMember,
                                        kSignalSignature, name.c_str(), userInfo.c_str());
        if (result >= 0) result = sd_bus_flush(bus);
        stillOpen = sd_bus_is_open(bus) > 0;
        return result;
    });
    if (r >= 0) return EmitResult::Sent;
    error = "cannot send on the D-Bus session bus: " + describe(r);
    if (stillOpen) return EmitResult::Refused;
    connection_->markLost(error);
    return EmitResult::BusLost;
}

int SessionBus::onSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    static_cast<SessionBus*>(self)->receive(message);
    return 0;
}

// Runs on the bus thread inside sd_bus_process(), so under the connection's lock.
void SessionBus::receive(sd_bus_message* message) {
    const char* sender = sd_bus_message_get_sender(message);
    // Our own posts were delivered in this process already.
    if (!sender || uniqueName_ == sender) return;
    if (sd_bus_message_has_signature(message, kSignalSignature) <= 0) return;
    const char* name = nullptr;
    const char* userInfo = nullptr;
    if (sd_bus_message_read(message, kSignalSignature, &name, &userInfo) < 0) return;
    if (!problemWithName(name).empty() || !problemWithUserInfo(userInfo).empty()) return;
    if (!senderIsSameUser(sd_bus_message_get_bus(message), sender)) return;
    receiver_(name, userInfo);
}

bool SessionBus::senderIsSameUser(sd_bus* bus, const std::string& sender) {
    auto known = senderUids_.find(sender);
    if (known == senderUids_.end()) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::uint32_t uid = 0;
        // The bus took the user from the sender's socket (SO_PEERCRED), which the sender
        // cannot forge. A sender that has gone already cannot be checked, and is dropped.
        const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "GetConnectionUnixUser", &error,
                                         &reply, "s", sender.c_str());
        const bool found = r >= 0 && sd_bus_message_read(reply, "u", &uid) >= 0;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        if (!found) return false;
        if (senderUids_.size() >= kMaxCachedSenders) senderUids_.clear();
        known = senderUids_.emplace(sender, static_cast<uid_t>(uid)).first;
    }
    return known->second == geteuid();
}

}  // namespace qan::notify::internal
