// The background service's resident memory while 100 shortcut clients are connected and
// registered, next to the same service idle. The service runs as a real process in a private
// HOME; each round starts a fresh one.
//
//   servalo_memory_bench      # RSS idle, with 100 clients, per client; median of the rounds

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/pid_guard.h"
#include "qan/testsupport/test_root.h"
#include "routing/framed_socket.h"

namespace {

constexpr int kClients = 100;
constexpr int kRounds = 3;
constexpr int kReadBoundSeconds = 10;  // a guard against a hang, not a measurement

// A kilobyte figure of /proc/<pid>/status ("VmRSS", "VmHWM"); nothing when unreadable.
std::optional<int64_t> statusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

class Client {
  public:
    explicit Client(int fd) : fd_(fd) {
        timeval bound{kReadBoundSeconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool regist(const std::string& role) {
        const nlohmann::json regist = {{"type", "event"},
                                       {"action", "regist"},
                                       {"from", role},
                                       {"to", ""},
                                       {"pid", ::getpid()}};
        return routing_bench::writeFrame(fd_, regist.dump());
    }
    // Reads (and so drains) everything up to the broadcast announcing `role`.
    bool waitForAppConnected(const std::string& role) {
        std::string body;
        while (routing_bench::readFrame(fd_, body)) {
            const auto message = nlohmann::json::parse(body, nullptr, false);
            if (message.is_object() && message.value("action", "") == "appConnected" &&
                body.find("\"" + role + "\"") != std::string::npos)
                return true;
        }
        return false;
    }

  private:
    int fd_;
};

struct Round {
    int64_t idleKiB = 0;
    int64_t connectedKiB = 0;
    int64_t peakKiB = 0;
    std::string error;
};

Round measureRound() {
    Round round;
    qan::testsupport::TestRoot root;
    const auto socket = qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
    if (!socket) return {.error = socket.error()};
    const auto started = qan::process::startDetached({SERVALO_EXE});
    if (!started.ok) return {.error = "cannot start the service: " + started.error};
    qan::process::PidGuard service(started.pid);

    int probe = -1;
    for (int attempt = 0; attempt < 500 && probe < 0; ++attempt) {
        probe = routing_bench::connectUnix(socket.path().string());
        if (probe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (probe < 0) return {.error = "the service never listened"};
    ::close(probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let start-up settle
    round.idleKiB = statusKiB(started.pid, "VmRSS").value_or(-1);

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        const int fd = routing_bench::connectUnix(socket.path().string());
        if (fd < 0) return {.error = "client " + std::to_string(i) + " could not connect"};
        clients.push_back(std::make_unique<Client>(fd));
        if (!clients.back()->regist("com.bench.shortcut" + std::to_string(i)))
            return {.error = "client " + std::to_string(i) + " could not register"};
    }
    // The last registration's broadcast reaching every client shows all are registered.
    Client last(routing_bench::connectUnix(socket.path().string()));
    const std::string lastRole = "com.bench.shortcut.last";
    if (!last.regist(lastRole)) return {.error = "the last client could not register"};
    for (auto& client : clients) {
        if (!client->waitForAppConnected(lastRole))
            return {.error = "a client never saw the last registration"};
    }
    round.connectedKiB = statusKiB(started.pid, "VmRSS").value_or(-1);
    round.peakKiB = statusKiB(started.pid, "VmHWM").value_or(-1);
    return round;
}

int64_t median(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    std::vector<int64_t> idle, connected, peak;
    for (int i = 0; i < kRounds; ++i) {
        const Round round = measureRound();
        if (!round.error.empty()) {
            std::cerr << "round " << i + 1 << ": " << round.error << "\n";
            return 1;
        }
        idle.push_back(round.idleKiB);
        connected.push_back(round.connectedKiB);
        peak.push_back(round.peakKiB);
        std::cout << "round " << i + 1 << ": idle " << round.idleKiB << " KiB, with " << kClients
                  << " clients " << round.connectedKiB << " KiB, peak " << round.peakKiB
                  << " KiB\n";
    }
    const int64_t idleMedian = median(idle);
    const int64_t connectedMedian = median(connected);
    std::cout << "\nService RSS, median of " << kRounds << " rounds\n"
              << "  idle:                 " << qan::bench::FormatNumber(idleMedian) << " KiB\n"
              << "  with " << kClients
              << " shortcut clients: " << qan::bench::FormatNumber(connectedMedian) << " KiB\n"
              << "  peak (VmHWM):         " << qan::bench::FormatNumber(median(peak)) << " KiB\n"
              << "  per client:           "
              << qan::bench::FormatNumber(double(connectedMedian - idleMedian) / kClients, 1)
              << " KiB\n";
    return 0;
}
