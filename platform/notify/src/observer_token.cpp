#include "qan/notify/observer_token.h"

#include "registry.h"

namespace qan::notify {

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        registration_ = std::move(other.registration_);
    }
    return *this;
}

void ObserverToken::reset() {
    auto registration = std::move(registration_);
    auto registry = registry_.lock();
    registry_.reset();
    if (!registration) return;
    if (registry)
        registry->remove(registration);
    else
        registration->deactivate();
}

bool ObserverToken::active() const { return registration_ && registration_->isActive(); }

}  // namespace qan::notify
