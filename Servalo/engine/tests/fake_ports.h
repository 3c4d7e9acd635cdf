#pragma once
// Engine ports over real queues on a test context, recording what the rules send.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Servalo/Engine/EnginePorts.h"
#include "Servalo/QANMsgQueue.h"
#include "qan/dispatch/serial_queue.h"

namespace servalo::engine::testing {

struct Sent {
    std::string port;  // "store", "storeWhenConnected", "forward", "broadcast"
    std::string to;
    nlohmann::json message;
};

class FakeCenter {
  public:
    FakeCenter();
    ~FakeCenter();

    EnginePorts ports();
    // Runs `task` on the queues' context and waits for it.
    void onContext(const std::function<void()>& task) { context.sync(task); }

    std::vector<Sent> sentWithAction(const std::string& action) const;
    // Error codes the queue's waiting requests failed with, by request id.
    std::map<std::string, int64_t> failures(const std::string& role) const;

    qan::dispatch::SerialQueue context{"engine-test"};
    std::map<std::string, std::unique_ptr<QANMsgQueue>> queues;
    std::set<std::string> connected;
    std::map<std::string, bool> publicBools;
    std::vector<nlohmann::json> delivered;  // what the queues handed out

    mutable std::mutex mutex;
    std::vector<Sent> sent;
    std::map<std::string, std::map<std::string, int64_t>> failed;
};

nlohmann::json startApp(const std::string& from, const std::string& to, std::optional<int64_t> pid,
                        const std::string& id);

}  // namespace servalo::engine::testing
