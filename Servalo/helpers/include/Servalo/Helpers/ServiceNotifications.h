#pragma once
// The notifications the keepers observe: the screen lock and unlock from logind when a system
// bus carries it, everything else (and the screen events without logind) as distributed
// notifications. Callbacks run on the main queue with the user information text.

#include <functional>
#include <string>

#include "Servalo/Helpers/Subscription.h"

namespace servalo::helpers {

Subscription observeServiceNotification(const char* name,
                                        std::function<void(const std::string& userInfo)> callback);

class LogindScreenLock;
// The same with the screen events from `logind`, or (null) from distributed notifications.
Subscription observeServiceNotification(LogindScreenLock* logind, const char* name,
                                        std::function<void(const std::string& userInfo)> callback);

}  // namespace servalo::helpers
