#pragma once
// One connection to the user's D-Bus session bus, carrying distributed notifications.
//
// The connection's thread (BusConnection) hands every well-formed notification from another
// process of the same user to the receiver.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

#include <systemd/sd-bus.h>

#include "qan/notify/bus_connection.h"

namespace qan::notify::internal {

class SessionBus {
  public:
    using Receiver = std::function<void(std::string name, std::string userInfo)>;
    using LostHandler = std::function<void(const std::string& reason)>;

    // Null, with the reason in `error`, when no session bus can be reached. The receiver runs
    // on the bus thread; `onLost` runs once, on the thread that finds the connection broken.
    static std::unique_ptr<SessionBus> connect(Receiver receiver, LostHandler onLost,
                                               std::string& error);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    enum class EmitResult { Sent, Refused, BusLost };
    // Sends the signal and flushes it to the bus before returning.
    EmitResult emit(const std::string& name, const std::string& userInfo, std::string& error);

    // False once the connection has broken.
    bool open() const { return connection_->open(); }

  private:
    SessionBus(Receiver receiver, std::unique_ptr<BusConnection> connection);
    static int onSignal(sd_bus_message* message, void* self, sd_bus_error* error);
    void receive(sd_bus_message* message);
    bool senderIsSameUser(sd_bus* bus, const std::string& sender);

    const Receiver receiver_;
    std::unique_ptr<BusConnection> connection_;
    sd_bus_slot* slot_ = nullptr;
    std::string uniqueName_;
    // Unique names are never reused on a bus, so a sender's user, once known, stays true. Used
    // on the bus thread only.
    std::map<std::string, uid_t> senderUids_;
};

}  // namespace qan::notify::internal
