#pragma once
// An observation that lasts while its handle lives, whatever source it comes from.

#include <memory>

namespace servalo::helpers {

using Subscription = std::shared_ptr<void>;

}  // namespace servalo::helpers
