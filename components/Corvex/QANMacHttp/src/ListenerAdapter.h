#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace qanmac_http {

// A listener operation that calls `callback` without the request; empty for an empty callback.
template <class Request, class Value>
std::function<void(const Value&, const std::shared_ptr<Request>&)> ignoringRequest(
    std::function<void(const Value&)> callback) {
    if (!callback) return {};
    return [callback = std::move(callback)](const Value& value, const std::shared_ptr<Request>&) {
        callback(value);
    };
}

}  // namespace qanmac_http
