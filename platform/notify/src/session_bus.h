#pragma once
// One connection to the user's D-Bus session bus, carrying distributed notifications.
//
// A thread of its own reads the bus and hands every well-formed notification from another
// process of the same user to the receiver. sd-bus is not thread-safe, so every use of the
// connection happens under one mutex; the thread leaves it while it waits in poll().

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

#include <systemd/sd-bus.h>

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
    bool open() const { return !lost_; }

  private:
    SessionBus(sd_bus* bus, int wakeFd, Receiver receiver, LostHandler onLost);
    void run();
    void markLost(const std::string& reason);
    void wake();
    static int onSignal(sd_bus_message* message, void* self, sd_bus_error* error);
    void receive(sd_bus_message* message);
    bool senderIsSameUser(const std::string& sender);

    std::mutex mutex_;  // guards bus_, slot_ and senderUids_
    sd_bus* bus_;
    sd_bus_slot* slot_ = nullptr;
    const int wakeFd_;
    const Receiver receiver_;
    const LostHandler onLost_;
    std::string uniqueName_;
    // Unique names are never reused on a bus, so a sender's user, once known, stays true.
    std::map<std::string, uid_t> senderUids_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

}  // namespace qan::notify::internal
