#pragma once
// The observer table behind a NotificationCenter, shared with the tokens it hands out so a
// token can outlive its centre.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qan/notify/notification_center.h"

namespace qan::notify::internal {

struct Registration {
    Registration(std::string observedName, Observer observer)
        : name(std::move(observedName)), callback(std::move(observer)) {}

    // Delivers unless deactivated; the callback runs without any lock held.
    void deliver(const Notification& notification);
    // After this returns the callback does not start again and runs on no other thread.
    void deactivate();
    bool isActive();

    const std::string name;
    const Observer callback;

    std::mutex mutex;
    std::condition_variable deliveryEnded;
    bool active = true;
    std::vector<std::thread::id> deliveringOn;
};

class Registry {
  public:
    std::shared_ptr<Registration> add(std::string name, Observer callback);
    void remove(const std::shared_ptr<Registration>& registration);
    void post(const Notification& notification);

  private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::shared_ptr<Registration>>, std::less<>> observers_;
};

}  // namespace qan::notify::internal
