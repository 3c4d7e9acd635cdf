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

#include "qan/notify/observer_token.h"

namespace qan::notify {

using UserInfo = std::map<std::string, std::string>;

struct Notification {
    std::string name;
    std::any object;  // the sender, or empty
    UserInfo userInfo;
};

using Observer = std::function<void(const Notification&)>;

namespace internal {
template <class Reg>
class Registry;
template <class Note>
struct Registration;
}  // namespace internal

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
    std::shared_ptr<internal::Registry<internal::Registration<Notification>>> registry_;
};

}  // namespace qan::notify
