// Request/response through the background service: a client sends a request to the Android
// engine's role, the service routes it to the stand-in engine and the answer back, at 1 and 16
// concurrent clients. In the same run and with the same request body: the service with a raw
// responder in place of the engine (the service's own share), a plain two-hop framed
// Unix-socket relay and a D-Bus method call through a private dbus-daemon.
//
//   routing_bench [--benchmark_filter=...]   # p50/p99 latency and requests per second per
//                                            # case, then a summary table with ratios
//
// Goal for the routed path: p50 below the D-Bus call's, and at least 20,000 requests/s.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "dbus_peer.h"
#include "plain_relay.h"
#include "scratch_dir.h"
#include "servalo_route.h"

namespace {

using Clock = std::chrono::steady_clock;
using routing_bench::Peer;
using routing_bench::PeerClient;

constexpr int kRequestsOneClient = 20000;
constexpr int kRequestsPerClientOfMany = 4000;
constexpr int kWarmUpRequests = 200;

struct Figures {
    std::string peer;
    int clients = 0;
    double p50us = 0;
    double p99us = 0;
    double perSecond = 0;
    std::string error;
};

std::vector<Figures>& results() {
    static std::vector<Figures> all;
    return all;
}

Figures measure(Peer& peer, int clientCount, int perClient) {
    Figures f;
    f.peer = peer.name();
    f.clients = clientCount;
    if (!peer.error().empty()) {
        f.error = peer.error();
        return f;
    }
    std::vector<std::unique_ptr<PeerClient>> clients;
    for (int i = 0; i < clientCount; ++i) {
        clients.push_back(peer.connect(i));
        if (!clients.back()) {
            f.error = "client " + std::to_string(i) + " could not connect";
            return f;
        }
        for (int w = 0; w < kWarmUpRequests; ++w) clients.back()->roundTrip();
    }
    std::vector<std::vector<int64_t>> samples(clientCount);
    std::vector<char> failed(clientCount, 0);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < clientCount; ++i) {
        threads.emplace_back([&, i] {
            samples[i].reserve(perClient);
            for (int r = 0; r < perClient; ++r) {
                const Clock::time_point sent = Clock::now();
                if (!clients[i]->roundTrip()) {
                    failed[i] = 1;
                    return;
                }
                samples[i].push_back(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sent)
                        .count());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (std::count(failed.begin(), failed.end(), 1) > 0) {
        f.error = "a round trip failed";
        return f;
    }
    std::vector<int64_t> all;
    for (const auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    f.p50us = qan::bench::Percentile(all, 0.50) / 1000.0;
    f.p99us = qan::bench::Percentile(all, 0.99) / 1000.0;
    f.perSecond = static_cast<double>(all.size()) / seconds;
    return f;
}

void registerCase(Peer& peer, int clients) {
    const std::string name = peer.name() + "/clients:" + std::to_string(clients);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [&peer, clients](benchmark::State& state) {
            Figures f;
            for (auto _ : state) {
                const Clock::time_point start = Clock::now();
                f = measure(peer, clients,
                            clients == 1 ? kRequestsOneClient : kRequestsPerClientOfMany);
                state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            }
            if (!f.error.empty()) {
                state.SkipWithError(f.error.c_str());
            } else {
                state.counters["p50_us"] = f.p50us;
                state.counters["p99_us"] = f.p99us;
                state.counters["req_per_s"] = f.perSecond;
            }
            results().push_back(f);
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

const Figures* find(const std::string& peer, int clients) {
    for (const Figures& f : results())
        if (f.peer == peer && f.clients == clients && f.error.empty()) return &f;
    return nullptr;
}

void printSummary(const std::string& routed, const std::string& dbus) {
    qan::bench::TextTable table(
        {"case", "clients", "p50 us", "p99 us", "req/s", "p50 vs D-Bus", "req/s vs D-Bus"});
    for (const Figures& f : results()) {
        if (!f.error.empty()) {
            table.addRow({f.peer, std::to_string(f.clients), "n/a", "n/a", "n/a", f.error});
            continue;
        }
        const Figures* d = find(dbus, f.clients);
        table.addRow({f.peer, std::to_string(f.clients), qan::bench::FormatNumber(f.p50us, 1),
                      qan::bench::FormatNumber(f.p99us, 1), qan::bench::FormatNumber(f.perSecond),
                      d ? qan::bench::FormatRatio(f.p50us, d->p50us) : "n/a",
                      d ? qan::bench::FormatRatio(f.perSecond, d->perSecond) : "n/a"});
    }
    std::cout << "\n";
    table.print(std::cout);
    for (int clients : {1, 16}) {
        const Figures* r = find(routed, clients);
        const Figures* d = find(dbus, clients);
        if (!r) continue;
        std::cout << "routed, " << clients << " client(s): p50 "
                  << (d && r->p50us < d->p50us ? "below" : "NOT below") << " the D-Bus call; "
                  << qan::bench::FormatNumber(r->perSecond) << " req/s "
                  << (r->perSecond >= 20000 ? "meets" : "misses") << " the 20,000 req/s goal\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qan::bench::ScratchDir scratch("routing");
    if (!scratch.ok()) {
        std::cerr << "routing_bench: no scratch folder\n";
        return 1;
    }
    {
        routing_bench::ServaloRoute routed(SERVALO_EXE, QAN_ENGINE_EXE, scratch.path() / "root");
        // The same service with an engine that costs nothing: the service's own share.
        routing_bench::ServaloRoute serviceOnly(SERVALO_EXE, "", scratch.path() / "root2");
        routing_bench::PlainRelay relay(scratch.path());
        routing_bench::DbusPeer dbus(scratch.path());
        for (Peer* peer : std::initializer_list<Peer*>{&routed, &serviceOnly, &relay, &dbus})
            for (int clients : {1, 16}) registerCase(*peer, clients);
        benchmark::RunSpecifiedBenchmarks();
        printSummary(routed.name(), dbus.name());
    }
    benchmark::Shutdown();
    return 0;
}
