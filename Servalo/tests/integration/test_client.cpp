#include "test_client.h"

#include <chrono>
#include <map>
#include <memory>
#include <unistd.h>

namespace servalo::testing {

namespace {
constexpr auto kWaitBound = std::chrono::seconds(60);
}

TestClient::TestClient(const std::string& socketPath,
                       const std::vector<std::string>& watchedActions)
    : engine_(socketPath, QANServiceStarter{}) {
    engine_.setMaxConnectRetries(0);
    std::map<std::string, QANSocketEngine::MessageHandler> handlers;
    for (const std::string& action : watchedActions) {
        handlers[action] = [this](const QANSocketMsgData& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
            taken_.push_back(false);
            changed_.notify_all();
        };
    }
    engine_.registerMessageHandler(handlers);
}

TestClient::~TestClient() { engine_.disconnect(); }

bool TestClient::connect(const std::string& role) { return engine_.connect(role, ::getpid()); }

bool TestClient::send(const QANSocketMsgData& event) { return engine_.sendMessage(event); }

std::future<TestClient::Answer> TestClient::requestAsync(const QANSocketMsgData& request,
                                                         int timeoutMs) {
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    const bool sent = engine_.sendRequest(
        request,
        [promise](const QANSocketMsgData& response, int64_t code) {
            promise->set_value(Answer{true, response, code});
        },
        timeoutMs);
    if (!sent) promise->set_value(Answer{});
    return answer;
}

TestClient::Answer TestClient::request(const QANSocketMsgData& request, int timeoutMs) {
    std::future<Answer> answer = requestAsync(request, timeoutMs);
    return waitForAnswer(answer);
}

std::optional<QANSocketMsgData> TestClient::waitForEvent(const std::string& action) {
    std::unique_lock lock(mutex_);
    std::optional<QANSocketMsgData> found;
    changed_.wait_for(lock, kWaitBound, [&] {
        for (std::size_t i = 0; i < events_.size(); ++i) {
            if (taken_[i] || events_[i].action != action) continue;
            taken_[i] = true;
            found = events_[i];
            return true;
        }
        return false;
    });
    return found;
}

std::vector<QANSocketMsgData> TestClient::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

TestClient::Answer waitForAnswer(std::future<TestClient::Answer>& answer) {
    if (answer.wait_for(kWaitBound) != std::future_status::ready) return {};
    return answer.get();
}

}  // namespace servalo::testing
