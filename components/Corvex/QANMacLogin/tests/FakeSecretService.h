#pragma once
// A Secret Service for tests: the part of org.freedesktop.secrets that libsecret uses to look a
// password up and store one (plain sessions, one always-unlocked collection reached through the
// "default" alias, no prompts), served on its own thread on the bus the test names.
//
//   qan::testsupport::PrivateSessionBus bus(root.path());  // DBUS_SESSION_BUS_ADDRESS points there
//   FakeSecretService secrets(bus.address());    // owns org.freedesktop.secrets
//   secrets.setFailing(true);                    // every call is answered with an error
//   secrets.stop();                              // the name is gone again

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

namespace login_test {

class FakeSecretService {
  public:
    using Attributes = std::map<std::string, std::string>;
    struct Item {
        Attributes attributes;
        std::string secret;
        bool operator==(const Item&) const = default;
    };

    // Connects and takes the service's name, holding `items` (what an earlier run kept);
    // ready() says whether that worked.
    explicit FakeSecretService(const std::string& busAddress, std::vector<Item> items = {});
    ~FakeSecretService();
    FakeSecretService(const FakeSecretService&) = delete;
    FakeSecretService& operator=(const FakeSecretService&) = delete;

    bool ready() const { return bus_ != nullptr; }
    // Leaves the bus; the items are kept for inspection.
    void stop();
    void setFailing(bool failing) { failing_ = failing; }
    std::vector<Item> items() const;

  private:
    static int openSession(sd_bus_message* m, void* self, sd_bus_error* error);
    static int searchItems(sd_bus_message* m, void* self, sd_bus_error* error);
    static int searchCollection(sd_bus_message* m, void* self, sd_bus_error* error);
    static int search(sd_bus_message* m, void* self, sd_bus_error* error, bool withLocked);
    static int unlock(sd_bus_message* m, void* self, sd_bus_error* error);
    static int getSecrets(sd_bus_message* m, void* self, sd_bus_error* error);
    static int readAlias(sd_bus_message* m, void* self, sd_bus_error* error);
    static int createItem(sd_bus_message* m, void* self, sd_bus_error* error);
    static int collections(sd_bus* bus, const char* path, const char* interface,
                           const char* property, sd_bus_message* reply, void* self,
                           sd_bus_error* error);
    static int itemPaths(sd_bus* bus, const char* path, const char* interface, const char* property,
                         sd_bus_message* reply, void* self, sd_bus_error* error);

    // True (with `error` set) when the service is told to fail.
    bool refuse(sd_bus_error* error) const;
    std::vector<std::string> matching(const Attributes& wanted) const;
    void run();

    sd_bus* bus_ = nullptr;
    std::atomic<bool> failing_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Item> items_;  // item i lives at kCollectionPath/i
};

}  // namespace login_test
