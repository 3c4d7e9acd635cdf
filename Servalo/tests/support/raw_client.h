#pragma once
// A client of the service's socket that speaks raw frames, for tests: what libPiplet's client
// would hide or heal by itself (its reconnection, its registration), malformed frames, two
// connections under one role, closes seen by the peer.
//
//   RawClient a(socketPath);
//   a.regist("com.example.app");
//   std::optional<nlohmann::json> next = a.readAction("hello");
//   EXPECT_TRUE(a.closedByPeer());

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace servalo::testing {

class RawClient {
  public:
    // How long a read waits at most: a guard against hanging, not a timing check.
    static constexpr int kDefaultBoundMs = 30000;

    explicit RawClient(const std::string& socketPath);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool sendBytes(const std::string& bytes);
    // A header announcing `announcedLength` bytes, then `body` (which may be shorter).
    bool sendRaw(uint32_t announcedLength, const std::string& body);
    bool sendFrame(const std::string& body);
    bool send(const nlohmann::json& record) { return sendFrame(record.dump()); }
    // The "regist" event of `role` with this process's pid, plus the fields of `extra`.
    bool regist(const std::string& role, const nlohmann::json& extra = nlohmann::json::object());

    // The next frame's body; empty when the connection ended or nothing came within the bound.
    std::optional<std::string> readFrame(int boundMs = kDefaultBoundMs);
    // The next record; empty as readFrame, or when the body is not JSON.
    std::optional<nlohmann::json> read(int boundMs = kDefaultBoundMs);
    // The next record of `action`, skipping others (broadcasts) on the way.
    std::optional<nlohmann::json> readAction(const std::string& action);
    // Takes no more from the service: its next write to this connection fails (EPIPE).
    void stopReading();
    // True once the service has closed the connection (records still unread are skipped).
    bool closedByPeer(int boundMs = kDefaultBoundMs);

  private:
    int fd_ = -1;
    std::string pending_;
};

}  // namespace servalo::testing
