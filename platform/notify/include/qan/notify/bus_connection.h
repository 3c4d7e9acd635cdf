#pragma once
// One D-Bus connection served by a thread of its own: the thread dispatches what arrives
// (signals to their matches, calls to their objects), and every other use of the connection
// goes through withBus() under the same lock, which the thread leaves while it waits in poll().
// sd-bus is not thread-safe; this is how several threads share one connection.
//
//   std::string error;
//   auto bus = qan::notify::BusConnection::openUserBus([](const std::string& why) { ... }, error);
//   bus->withBus([&](sd_bus* b) { return sd_bus_match_signal(b, &slot, ..., handler, self); });
//   bus->start();                                   // handlers now run on the bus thread
//   int r = bus->withBus([&](sd_bus* b) { return sd_bus_call(b, m, timeout, &e, &reply); });
//
// The lost handler runs once, on the thread that finds the connection broken.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <systemd/sd-bus.h>

namespace qan::notify {

class BusConnection {
  public:
    using LostHandler = std::function<void(const std::string& reason)>;

    // The user's session bus; null, with the reason in `error`, when it cannot be reached.
    static std::unique_ptr<BusConnection> openUserBus(LostHandler onLost, std::string& error);
    // Stops the thread, flushes and closes the connection.
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Starts the bus thread; set matches and objects up before.
    void start();
    // Stops the bus thread (the destructor does too); the connection stays until destroyed.
    void stop();

    // Runs `use` with the connection under the lock, then has the thread look at the
    // connection again. Must not be called from a handler (they run under the lock).
    template <class Use>
    auto withBus(Use&& use) -> decltype(use(static_cast<sd_bus*>(nullptr))) {
        struct Waker {
            BusConnection* self;
            ~Waker() { self->wake(); }
        } waker{this};
        std::lock_guard lock(mutex_);
        return use(bus_);
    }

    // False once the connection has broken.
    bool open() const { return !lost_; }
    // Marks the connection broken (a caller found it so) and tells the lost handler once.
    void markLost(const std::string& reason);

  private:
    BusConnection(sd_bus* bus, int wakeFd, LostHandler onLost);
    void run();
    void wake();

    std::mutex mutex_;  // guards every use of bus_
    sd_bus* bus_;
    const int wakeFd_;
    const LostHandler onLost_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

}  // namespace qan::notify
