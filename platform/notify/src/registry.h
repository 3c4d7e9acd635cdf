#pragma once
// The observer tables behind the notification centres, shared with the tokens they hand out
// so a token can outlive its centre.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qan::notify::internal {

struct RegistrationBase {
    explicit RegistrationBase(std::string observedName) : name(std::move(observedName)) {}
    virtual ~RegistrationBase() = default;

    // After this returns the callback does not start again and runs on no other thread.
    void deactivate();
    bool isActive();

    const std::string name;

  protected:
    // Runs `call` unless deactivated, without any lock held; what it throws is swallowed, so
    // one failing observer cannot keep a notification from the others.
    template <class Call>
    void guarded(Call&& call) {
        if (!beginDelivery()) return;
        try {
            call();
        } catch (...) {
        }
        endDelivery();
    }

  private:
    bool beginDelivery();
    void endDelivery();

    std::mutex mutex_;
    std::condition_variable deliveryEnded_;
    bool active_ = true;
    std::vector<std::thread::id> deliveringOn_;
};

template <class Note>
struct Registration : RegistrationBase {
    Registration(std::string observedName, std::function<void(const Note&)> observer)
        : RegistrationBase(std::move(observedName)), callback(std::move(observer)) {}

    void deliver(const Note& note) {
        guarded([&] { callback(note); });
    }

    const std::function<void(const Note&)> callback;
};

class RegistryBase {
  public:
    virtual ~RegistryBase() = default;
    virtual void remove(const std::shared_ptr<RegistrationBase>& registration) = 0;
};

template <class Reg>
class Registry final : public RegistryBase {
  public:
    void add(std::shared_ptr<Reg> registration) {
        std::lock_guard lock(mutex_);
        auto& list = observers_[registration->name];
        list.push_back(std::move(registration));
    }

    void remove(const std::shared_ptr<RegistrationBase>& registration) override {
        {
            std::lock_guard lock(mutex_);
            auto it = observers_.find(registration->name);
            if (it != observers_.end()) {
                auto& list = it->second;
                std::erase_if(list, [&](const auto& r) { return r.get() == registration.get(); });
                if (list.empty()) observers_.erase(it);
            }
        }
        registration->deactivate();
    }

    // The observers of `name` now, in the order they were added.
    std::vector<std::shared_ptr<Reg>> observersOf(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(name);
        if (it == observers_.end()) return {};
        return it->second;
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::shared_ptr<Reg>>, std::less<>> observers_;
};

}  // namespace qan::notify::internal
