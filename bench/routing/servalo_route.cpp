#include "servalo_route.h"

#include <chrono>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "framed_socket.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"

namespace routing_bench {

namespace {

class RoutedClient final : public PeerClient {
  public:
    RoutedClient(int fd, std::string role) : fd_(fd), role_(std::move(role)) {}
    ~RoutedClient() override { ::close(fd_); }

    bool roundTrip() override {
        const std::string id = role_ + "-" + std::to_string(++sent_);
        if (!writeFrame(fd_, requestBody(role_, id))) return false;
        const std::string marker = "\"request_id\":\"" + id + "\"";
        // Broadcasts (another client's "appConnected") may come in between.
        while (readFrame(fd_, reply_)) {
            if (reply_.find(marker) != std::string::npos) return true;
        }
        return false;
    }

  private:
    int fd_;
    std::string role_;
    uint64_t sent_ = 0;
    std::string reply_;
};

void pointFoldersAt(const std::filesystem::path& root) {
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_RUNTIME_DIR", "run"},
        {"TMPDIR", "tmp"},
        {"QAN_APPLICATIONS_DIR", "apps"},
        {"QAN_SHARED_DIR", "shared"},
    };
    for (const auto& [variable, folder] : folders) {
        std::filesystem::create_directories(root / folder);
        ::setenv(variable, (root / folder).c_str(), 1);
    }
}

}  // namespace

ServaloRoute::ServaloRoute(const std::string& servaloExe, const std::string& engineExe,
                           const std::filesystem::path& root)
    : name_(engineExe.empty() ? "client -> Servalo -> raw responder"
                              : "client -> Servalo -> qan-engine") {
    pointFoldersAt(root);
    const auto socket = qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
    if (!socket) {
        error_ = socket.error();
        return;
    }
    socket_ = socket.path().string();
    const auto service = qan::process::startDetached({servaloExe});
    if (!service.ok) {
        error_ = "cannot start " + servaloExe + ": " + service.error;
        return;
    }
    service_.reset(service.pid);
    int probe = -1;
    for (int attempt = 0; attempt < 500 && probe < 0; ++attempt) {
        probe = connectUnix(socket_);
        if (probe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (probe < 0) {
        error_ = "the service never listened on " + socket_;
        return;
    }
    ::close(probe);
    if (engineExe.empty()) {
        responderFd_ = connectUnix(socket_);
        const nlohmann::json regist = {{"type", "event"},   {"action", "regist"},
                                       {"from", "engine"},  {"to", ""},
                                       {"pid", ::getpid()}, {"info", {{"engineIsReady", "true"}}}};
        if (responderFd_ < 0 || !writeFrame(responderFd_, regist.dump())) {
            error_ = "the raw responder could not join the service";
            return;
        }
        responder_ = std::thread([this] { respond(responderFd_); });
        return;
    }
    const auto engine = qan::process::startDetached(
        {engineExe, "--role", "engine", "--socket", socket_, "--no-heartbeat", "--log-level",
         "warn", "--data-dir", (root / "engine").string()});
    if (!engine.ok) {
        error_ = "cannot start " + engineExe + ": " + engine.error;
        return;
    }
    engine_.reset(engine.pid);
}

ServaloRoute::~ServaloRoute() {
    if (responderFd_ >= 0) ::shutdown(responderFd_, SHUT_RDWR);
    if (responder_.joinable()) responder_.join();
    if (responderFd_ >= 0) ::close(responderFd_);
}

void ServaloRoute::respond(int fd) {
    std::string body;
    while (readFrame(fd, body)) {
        const nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
        if (!request.is_object() || request.value("type", "") != "request") continue;
        const nlohmann::json answer = {{"type", "response"},
                                       {"action", "enginePong"},
                                       {"from", "engine"},
                                       {"to", request.value("from", "")},
                                       {"request_id", request.value("request_id", "")},
                                       {"pid", ::getpid()}};
        if (!writeFrame(fd, answer.dump())) return;
    }
}

std::unique_ptr<PeerClient> ServaloRoute::connect(int clientIndex) {
    if (!error_.empty()) return nullptr;
    const int fd = connectUnix(socket_);
    if (fd < 0) return nullptr;
    const std::string role = "com.bench.client" + std::to_string(clientIndex);
    const nlohmann::json regist = {
        {"type", "event"}, {"action", "regist"}, {"from", role}, {"to", ""}, {"pid", ::getpid()}};
    if (!writeFrame(fd, regist.dump())) {
        ::close(fd);
        return nullptr;
    }
    auto client = std::make_unique<RoutedClient>(fd, role);
    // The first request waits in the engine's queue until the engine is ready.
    if (!client->roundTrip()) return nullptr;
    return client;
}

}  // namespace routing_bench
