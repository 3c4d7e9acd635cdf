#pragma once
// A desktop notification service for tests: the part of org.freedesktop.Notifications the
// store uses (Notify, GetServerInformation, GetCapabilities, CloseNotification, the
// ActionInvoked and NotificationClosed signals), served on its own thread on the bus the test
// names.
//
//   qan::testsupport::PrivateSessionBus bus(root.path());
//   FakeNotificationService service(bus.address());   // owns org.freedesktop.Notifications
//   ASSERT_TRUE(service.waitForShown(1));
//   service.click(service.shown()[0].id);              // ActionInvoked "default", then closed
//   service.setFailing(true);                          // every call is answered with an error

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

namespace notification_test {

class FakeNotificationService {
  public:
    struct Shown {
        uint32_t id = 0;
        std::string appName;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
        std::string soundName;
        std::chrono::steady_clock::time_point at;
    };

    explicit FakeNotificationService(const std::string& busAddress);
    ~FakeNotificationService();
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    bool ready() const { return bus_ != nullptr; }
    void setFailing(bool failing) { failing_ = failing; }
    std::vector<Shown> shown() const;
    int informationRequests() const { return informationRequests_; }
    bool waitForShown(size_t count,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

    // Signals go out from the service's thread, in the order asked.
    void click(uint32_t id, const std::string& action = "default");
    void close(uint32_t id, uint32_t reason);

    // The same click signal from another connection of the bus (not the service).
    static bool clickAsImposter(const std::string& busAddress, uint32_t id);

  private:
    struct Signal {
        bool click;
        uint32_t id;
        std::string action;
        uint32_t reason;
    };
    static int notify(sd_bus_message* m, void* self, sd_bus_error* error);
    static int information(sd_bus_message* m, void* self, sd_bus_error* error);
    static int capabilities(sd_bus_message* m, void* self, sd_bus_error* error);
    static int closeNotification(sd_bus_message* m, void* self, sd_bus_error* error);
    bool refuse(sd_bus_error* error) const;
    void run();
    void sendQueued();

    sd_bus* bus_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failing_{false};
    std::atomic<int> informationRequests_{0};
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::vector<Signal> queued_;
    uint32_t nextId_ = 1;
    std::thread thread_;
};

}  // namespace notification_test
