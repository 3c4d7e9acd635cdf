#include "peer.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace routing_bench {

std::string requestBody(const std::string& from, const std::string& requestId) {
    return nlohmann::json{{"action", "servicePing"},
                          {"from", from},
                          {"info", {{"appName", from}, {"force", "0"}}},
                          {"pid", ::getpid()},
                          {"request_id", requestId},
                          {"timeout_ms", 30000},
                          {"to", "engine"},
                          {"type", "request"}}
        .dump();
}

}  // namespace routing_bench
