#pragma once
// A client of the service speaking raw frames, for what libPiplet's client would hide or heal
// by itself (its reconnection, its registration): two connections under one role, closes seen
// by the peer.
//
//   RawClient a(socketPath);
//   a.send({{"type", "event"}, {"action", "regist"}, {"from", "com.x"}, {"pid", getpid()}});
//   std::optional<nlohmann::json> next = a.receive();
//   EXPECT_TRUE(a.waitClosed());

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace servalo::testing {

class RawClient {
  public:
    explicit RawClient(const std::string& socketPath);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const nlohmann::json& record);
    // The "regist" event of `role` with this process's pid.
    bool registerAs(const std::string& role);
    // A header announcing `announcedLength` bytes, then `body` (which may be shorter).
    bool sendRaw(uint32_t announcedLength, const std::string& body);
    // The next record; empty when the connection closed or nothing came within a generous bound.
    std::optional<nlohmann::json> receive();
    // The next record of `action`, skipping others.
    std::optional<nlohmann::json> receiveAction(const std::string& action);
    // True once the service has closed the connection (records still unread are skipped).
    bool waitClosed();

  private:
    bool readExactly(char* into, std::size_t size);

    int fd_ = -1;
};

}  // namespace servalo::testing
