#pragma once
// A process's place on the IPC inside the test: libPiplet's engine under a chosen role (a
// shortcut process, or the store), sending requests and events and keeping the events of the
// actions it was asked to watch.
//
//   TestClient shortcut(socketPath, {"appConnected", "engineIsReady"});
//   ASSERT_TRUE(shortcut.connect("com.example.game"));
//   TestClient::Answer a = shortcut.request(request, 30000);
//   auto ready = shortcut.waitForEvent("engineIsReady");

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QANSocketClient/QANSocketEngine.h"

namespace servalo::testing {

class TestClient {
  public:
    struct Answer {
        bool arrived = false;  // false: nothing within a generous bound
        QANSocketMsgData response;
        int64_t code = 0;
    };

    TestClient(const std::string& socketPath, const std::vector<std::string>& watchedActions);
    ~TestClient();

    bool connect(const std::string& role);
    bool send(const QANSocketMsgData& event);
    std::future<Answer> requestAsync(const QANSocketMsgData& request, int timeoutMs);
    Answer request(const QANSocketMsgData& request, int timeoutMs);
    // The first watched event of `action` not taken before; empty after a generous bound.
    std::optional<QANSocketMsgData> waitForEvent(const std::string& action);
    std::vector<QANSocketMsgData> events() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<QANSocketMsgData> events_;
    std::vector<bool> taken_;
    QANSocketEngine engine_;  // last: its threads call into the members above
};

// Waits for a future answer within the same generous bound.
TestClient::Answer waitForAnswer(std::future<TestClient::Answer>& answer);

}  // namespace servalo::testing
