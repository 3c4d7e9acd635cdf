#pragma once
// A minimal service side of the IPC for the engine's tests: listens on a Unix socket, keeps
// the newest connection, records every record received and can write records to the peer.
//
//   FakeService service(root.path() / "s.sock");
//   ASSERT_TRUE(service.ok()) << service.error();
//   auto regist = service.waitFor([](const QANSocketMsgData& m) { return m.action == "regist"; });
//   service.send(request);
//
// Waits are bounded only so that a broken engine fails the test instead of hanging it.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QANSocketClient/QANSocketMsgData.h"

namespace qan_engine::testing {

class FakeService {
  public:
    using Match = std::function<bool(const QANSocketMsgData&)>;

    explicit FakeService(std::filesystem::path socketPath);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::filesystem::path& socketPath() const { return socketPath_; }

    // The first received record (in arrival order) that matches and was not taken before.
    std::optional<QANSocketMsgData> waitFor(const Match& match);
    // True once the current peer has closed its connection.
    bool waitForPeerClosed();
    std::vector<QANSocketMsgData> received() const;
    // Writes one frame to the newest connection.
    bool send(const QANSocketMsgData& message);

  private:
    void run();
    void readFrom(int fd);

    std::filesystem::path socketPath_;
    std::string error_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<QANSocketMsgData> received_;
    std::vector<bool> taken_;
    int peerFd_ = -1;
    bool peerClosed_ = false;
    std::string buffer_;
    std::thread thread_;
};

}  // namespace qan_engine::testing
