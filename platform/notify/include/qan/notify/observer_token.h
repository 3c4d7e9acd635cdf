#pragma once
// Keeps an observer of a notification centre registered while it lives.
//
//   qan::notify::ObserverToken token = center.addObserver(name, callback);
//   token.reset();   // or let it go out of scope
//
// Move-only; outliving the centre is harmless. Once reset() returns, the callback will not
// start again and has finished on every other thread.

#include <memory>

namespace qan::notify {

namespace internal {
class RegistryBase;
struct RegistrationBase;
}  // namespace internal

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
    friend class DistributedNotificationCenter;
    ObserverToken(std::weak_ptr<internal::RegistryBase> registry,
                  std::shared_ptr<internal::RegistrationBase> registration)
        : registry_(std::move(registry)), registration_(std::move(registration)) {}

    std::weak_ptr<internal::RegistryBase> registry_;
    std::shared_ptr<internal::RegistrationBase> registration_;
};

}  // namespace qan::notify
