// Request/response round trips through libPiplet's engine against a minimal in-process echo
// server, next to a plain framed Unix-socket client written without the library, in the same
// run and against the same server. The server answers every "request" record with its
// "response" (same action, request_id and info; from and to swapped), so both clients get the
// same bytes back and the difference is the client side: the library's record coding, queues
// and threads.
//
//   piplet_bench [--benchmark_filter=...]    # prints p50/p99 latency, messages per second
//                                             # and library/plain ratios at the end

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "QANMacLog/QANMacLog.h"
#include "QANSocketClient/QANSocketEngine.h"
#include "bench_support.h"
#include "scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFrame(int fd, const std::string& payload) {
    uint32_t length = htonl(static_cast<uint32_t>(payload.size()));
    std::string frame(reinterpret_cast<const char*>(&length), 4);
    frame += payload;
    return writeAll(fd, frame.data(), frame.size());
}

bool readFrame(int fd, std::string* payload) {
    uint32_t length = 0;
    if (!readAll(fd, reinterpret_cast<char*>(&length), 4)) return false;
    payload->resize(ntohl(length));
    return readAll(fd, payload->data(), payload->size());
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// Answers requests on every connection, one thread per connection.
class EchoServer {
  public:
    explicit EchoServer(std::string path) : path_(std::move(path)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = addressOf(path_);
        ::unlink(path_.c_str());
        ok_ = listener_ >= 0 &&
              ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(listener_, 16) == 0;
        if (ok_) acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~EchoServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mutex_);
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
        for (auto& t : workers_) t.join();
        for (int fd : connections_) ::close(fd);
        ::unlink(path_.c_str());
    }
    bool ok() const { return ok_; }

  private:
    void acceptLoop() {
        while (true) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            connections_.push_back(fd);
            workers_.emplace_back([fd] { serve(fd); });
        }
    }
    static void serve(int fd) {
        std::string payload;
        while (readFrame(fd, &payload)) {
            auto record = nlohmann::json::parse(payload, nullptr, false);
            if (!record.is_object() || record.value("type", "") != "request") continue;
            record["type"] = "response";
            std::swap(record["from"], record["to"]);
            if (!writeFrame(fd, record.dump())) return;
        }
    }

    std::string path_;
    int listener_ = -1;
    bool ok_ = false;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
};

struct Figures {
    double p50us = 0, p99us = 0, perSecond = 0;
};
std::map<std::string, Figures> results;

// Shared by both cases: one private folder (socket, logger files) and one server.
struct Setup {
    qan::bench::ScratchDir dir{"piplet"};
    std::string socket;
    std::unique_ptr<EchoServer> server;

    Setup() {
        for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "TMPDIR"})
            ::setenv(var, dir.path().c_str(), 1);
        // Errors only: the figures are the IPC's, not the logger's (at Info every message
        // writes several lines).
        QANMacLog::setupIsRelease(true, "piplet.bench", "", QANMacLogLevelError);
        socket = (dir.path() / "echo.sock").string();
        server = std::make_unique<EchoServer>(socket);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

QANSocketMsgData benchRequest() {
    QANSocketMsgData request;
    request.action = "bench.echo";
    request.to = "service";
    request.info = std::map<std::string, std::string>{{"payload", std::string(64, 'x')}};
    return request;
}

void record(benchmark::State& state, const std::string& name, std::vector<int64_t> ns,
            Clock::duration total) {
    Figures f;
    f.p50us = qan::bench::Percentile(ns, 0.50) / 1000.0;
    f.p99us = qan::bench::Percentile(ns, 0.99) / 1000.0;
    const double seconds = std::chrono::duration<double>(total).count();
    f.perSecond = seconds > 0 ? static_cast<double>(ns.size()) / seconds : 0;
    results[name] = f;
    state.counters["p50_us"] = f.p50us;
    state.counters["p99_us"] = f.p99us;
    state.counters["msgs_per_s"] = f.perSecond;
}

void BM_LibraryRoundTrip(benchmark::State& state) {
    auto& s = setup();
    if (!s.server->ok()) return state.SkipWithError("echo server did not start");
    QANSocketEngine engine(s.socket);
    if (!engine.connect("bench", static_cast<int>(::getpid())))
        return state.SkipWithError("the engine could not connect");

    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    int64_t lastCode = 0;
    const QANSocketMsgData request = benchRequest();
    std::vector<int64_t> ns;
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            std::lock_guard lock(mutex);
            done = false;
        }
        engine.sendRequest(
            request,
            [&](const QANSocketMsgData&, int64_t code) {
                std::lock_guard lock(mutex);
                lastCode = code;
                done = true;
                answered.notify_one();
            },
            30000);
        std::unique_lock lock(mutex);
        if (!answered.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            state.SkipWithError("a request got no response");
            break;
        }
        if (lastCode != 0) {
            state.SkipWithError("a request failed");
            break;
        }
        ns.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
    }
    record(state, "library", std::move(ns), Clock::now() - start);
    engine.disconnect();
}

void BM_PlainRoundTrip(benchmark::State& state) {
    auto& s = setup();
    if (!s.server->ok()) return state.SkipWithError("echo server did not start");
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = addressOf(s.socket);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        return state.SkipWithError("plain client could not connect");
    }
    QANSocketMsgData request = benchRequest();
    request.type = "request";
    request.from = "bench";
    request.request_id = "bench-1";
    const std::string payload = request.to_json().value_or("");
    std::string answer;
    std::vector<int64_t> ns;
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!writeFrame(fd, payload) || !readFrame(fd, &answer)) {
            state.SkipWithError("plain round trip failed");
            break;
        }
        ns.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
    }
    record(state, "plain", std::move(ns), Clock::now() - start);
    ::close(fd);
}

BENCHMARK(BM_PlainRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void printSummary() {
    const Figures lib = results["library"];
    const Figures plain = results["plain"];
    qan::bench::TextTable table({"round trip", "p50 us", "p99 us", "msgs/s"});
    for (const auto& [name, f] : results)
        table.addRow({name, qan::bench::FormatNumber(f.p50us, 1),
                      qan::bench::FormatNumber(f.p99us, 1), qan::bench::FormatNumber(f.perSecond)});
    table.addRow({"library / plain", qan::bench::FormatRatio(lib.p50us, plain.p50us),
                  qan::bench::FormatRatio(lib.p99us, plain.p99us),
                  qan::bench::FormatRatio(lib.perSecond, plain.perSecond)});
    std::cout << "\n";
    table.print(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    setup().server.reset();
    return 0;
}
