// The domain-probe ticket server under 1,000 concurrent loopback clients, each with its own
// ticket: how many tickets it takes per second and what holding them costs in memory.
//
// "production limits" keeps the server's caps on held connections and forwards per second,
// so most clients are turned away (and, with the listen backlog of 5, many connections wait in
// the kernel until their handshake is retried); "caps raised" lifts the caps and the backlog to
// see the server's own pace.

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Servalo/Ticket/QANTicketHTTPServer.h"

namespace {

using servalo::ticket::QANTicketHTTPServer;
using servalo::ticket::TicketServerOptions;

constexpr int kClients = 1000;

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void raiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::string requestFor(const std::string& ticket) {
    return "GET / HTTP/1.1\r\nHost: " + ticket + std::string(servalo::ticket::kProbeDomainSuffix) +
           ":13900\r\n\r\n";
}

// Starts all connections at once (non-blocking), then sends each request as soon as its
// connection is up; gives up on a connection after a bounded wait.
std::vector<int> connectAll(int port, int round, std::vector<std::string>& tickets) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> pending;
    for (int i = 0; i < kClients; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            close(fd);
            continue;
        }
        pending.push_back({fd, POLLOUT, 0});
        tickets.push_back("r" + std::to_string(round) + "-c" + std::to_string(i));
    }
    std::vector<int> sent;
    std::vector<bool> done(pending.size(), false);
    std::size_t remaining = pending.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (remaining > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(pending.data(), pending.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (done[i] || !(pending[i].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
            done[i] = true;
            --remaining;
            const int fd = pending[i].fd;
            pending[i].fd = -1;
            const std::string request = requestFor(tickets[i]);
            if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
                close(fd);
                continue;
            }
            sent.push_back(fd);
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (!done[i]) close(pending[i].fd);
    return sent;
}

// Waits (bounded) until every client socket has been closed by the server; returns how many
// were not.
std::size_t waitAllClosed(std::vector<int>& fds) {
    std::vector<pollfd> open;
    for (int fd : fds) open.push_back({fd, POLLIN, 0});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t closed = 0;
    while (closed < open.size() && std::chrono::steady_clock::now() < deadline) {
        if (poll(open.data(), open.size(), 100) <= 0) continue;
        for (auto& p : open) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            char byte;
            if (read(p.fd, &byte, 1) <= 0) {
                p.fd = -1;
                ++closed;
            }
        }
    }
    return open.size() - closed;
}

void runTickets(benchmark::State& state, bool capsRaised) {
    raiseFileLimit();
    std::atomic<long> forwarded{0};
    TicketServerOptions options;
    options.ports = {0};
    options.openURL = [&](const std::string&) {
        forwarded.fetch_add(1);
        return true;
    };
    if (capsRaised) {
        options.maxHeldConnections = kClients * 2;
        options.maxUnreadConnections = kClients * 2;
        options.maxForwardsPerSecond = kClients * 1000;
        options.listenBacklog = kClients;
    }
    QANTicketHTTPServer server(options);
    server.startServer();
    server.sync([] {});
    if (server.listenPort() == 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const long rssBefore = residentKiB();
    long accepted = 0;
    long peakHeldKiB = 0;
    long stalled = 0;  // never got through, or never closed within the bound
    int round = 0;
    for (auto _ : state) {
        ++round;
        const long before = forwarded.load();
        std::vector<std::string> tickets;
        std::vector<int> fds = connectAll(server.listenPort(), round, tickets);
        // Every request has been read once the queue has drained past the last forward; the
        // held ones stay open until completed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        long lastSeen = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            usleep(20000);
            const long now = forwarded.load();
            server.sync([] {});
            if (now == lastSeen && now - before > 0) break;
            lastSeen = now;
        }
        accepted += forwarded.load() - before;
        peakHeldKiB = std::max(peakHeldKiB, residentKiB() - rssBefore);
        for (const auto& ticket : tickets) server.completeRequest(ticket, "ok");
        stalled += static_cast<long>(waitAllClosed(fds));
        stalled += kClients - static_cast<long>(fds.size());
        for (int fd : fds) close(fd);
    }
    server.stopServer();
    server.sync([] {});
    state.counters["accepted_tickets_per_s"] =
        benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
    state.counters["accepted_per_round"] =
        static_cast<double>(accepted) / static_cast<double>(round > 0 ? round : 1);
    state.counters["stalled_per_round"] =
        static_cast<double>(stalled) / static_cast<double>(round > 0 ? round : 1);
    state.counters["rss_growth_kib"] = static_cast<double>(peakHeldKiB);
    state.counters["rss_kib"] = static_cast<double>(residentKiB());
}

void BM_TicketServer_ProductionLimits(benchmark::State& state) { runTickets(state, false); }
void BM_TicketServer_CapsRaised(benchmark::State& state) { runTickets(state, true); }

BENCHMARK(BM_TicketServer_ProductionLimits)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TicketServer_CapsRaised)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
