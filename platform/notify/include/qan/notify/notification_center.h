#pragma once
// The in-process notification centre: observers register for a name, posters send to every
// observer of that name.
//
//   auto& center = qan::notify::NotificationCenter::defaultCenter();
//   auto token = center.addObserver("kNetworkReachabilityChangedNotification",
//                                   [](const qan::notify::Notification& n) {
//                                       auto* sender = std::any_cast<Reachability*>(n.object);
//                                       ...
//                                   });
//   center.post("kNetworkReachabilityChangedNotification", &reachability);
//   token.reset();   // or let it go out of scope; center.removeObserver(token) does the same
//
// Delivery is synchronous, on the posting thread, in the order observers were added. Any
// thread may add, remove and post. An observer may remove itself or others from inside its
// callback; once removeObserver() returns, the callback will not start again and has finished
// on every other thread. Callbacks must not throw.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qan::notify {

using UserInfo = std::map<std::string, std::string>;

struct Notification {
    std::string name;
    std::any object;  // the sender, or empty
    UserInfo userInfo;
};

using Observer = std::function<void(const Notification&)>;

namespace internal {
class Registry;
struct Registration;
}  // namespace internal

// Keeps an observer registered while it lives. Move-only; outliving the centre is harmless.
class ObserverToken {
  public:
    ObserverToken() = default;
    ~ObserverToken() { reset(); }
    ObserverToken(ObserverToken&& other) noexcept = default;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    // Removes the observer now; the token becomes empty.
    void reset();
    bool active() const;

  private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<internal::Registry> registry,
                  std::shared_ptr<internal::Registration> registration)
        : registry_(std::move(registry)), registration_(std::move(registration)) {}

    std::weak_ptr<internal::Registry> registry_;
    std::shared_ptr<internal::Registration> registration_;
};

class NotificationCenter {
  public:
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre; never destroyed.
    static NotificationCenter& defaultCenter();

    // An empty name or an empty callback gives an empty token and registers nothing.
    [[nodiscard]] ObserverToken addObserver(std::string name, Observer callback);
    void removeObserver(ObserverToken& token);

    void post(std::string name, std::any object = {}, UserInfo userInfo = {});
    void post(const Notification& notification);

  private:
    std::shared_ptr<internal::Registry> registry_;
};

}  // namespace qan::notify
