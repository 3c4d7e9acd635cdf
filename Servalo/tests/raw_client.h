#pragma once
// A client of the service's socket that speaks raw frames, for tests.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace servalo::testing {

class RawClient {
  public:
    explicit RawClient(const std::string& path);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool sendBytes(const std::string& bytes);
    bool sendFrame(const std::string& body);
    bool send(const nlohmann::json& message) { return sendFrame(message.dump()); }
    bool regist(const std::string& role, const nlohmann::json& extra = nlohmann::json::object());
    // The next frame's body; empty when the connection ended or nothing came within the bound
    // (a guard against hanging, not a timing check).
    std::optional<std::string> readFrame(int boundMs = 10000);
    std::optional<nlohmann::json> read(int boundMs = 10000);
    // True once the service has closed the connection (reads drain what is left).
    bool closedByPeer(int boundMs = 10000);

  private:
    int fd_ = -1;
    std::string pending_;
};

}  // namespace servalo::testing
