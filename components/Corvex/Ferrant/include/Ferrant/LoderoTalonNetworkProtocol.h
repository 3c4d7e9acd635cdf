#pragma once
// The HTTP transport the services send their requests through.
//
//   net->postJson("https://config.example/pull", body.dump(),
//                 [](const std::optional<std::string>& reply, const QANError& error) { ... });

#include <functional>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

// Exactly one of `reply` (the response body of a 2xx answer) and `error` is set.
using LoderoTalonNetworkCompletion =
    std::function<void(const std::optional<std::string>& reply, const QANError& error)>;

class LoderoTalonNetworkProtocol {
  public:
    virtual ~LoderoTalonNetworkProtocol() = default;
    // The completion is called exactly once, on any thread.
    virtual void postJson(const std::string& url, const std::string& body,
                          LoderoTalonNetworkCompletion completion) = 0;
};
