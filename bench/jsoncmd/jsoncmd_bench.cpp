// Backend JSON-command round trips through QANMacHttp against the loopback fake backend, next
// to plain libcurl sending the very same HTTP request (same URL, headers and body) to the same
// fake in the same run. One request at a time and 32 at once; requests per second and the
// p50/p99 latency of single requests. QANMacHttp runs as a program uses it: the caller's
// thread runs the main loop on which completions arrive, and the client logs at INFO (a batch
// ends when its log lines have been written).
//
// A third row, "libcurl async", runs plain libcurl in QANMacHttp's thread layout (a worker
// thread with one multi handle, completions on the main loop): the gap between it and plain
// libcurl is the cost of that layout, the gap between it and QANMacHttp the client's own work.
//
//   jsoncmd_bench [--benchmark_filter=...]   # table of req/s, p50, p99 and ratios at the end
//   JSONCMD_BENCH_QUIET=1 jsoncmd_bench       # the logger at ERROR: what the log lines cost

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <curl/curl.h>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "CorvexTesting/FakeBackend.h"
#include "HttpLog.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLog/QANMacLog.h"
#include "bench_support.h"
#include "jsoncmd/async_curl.h"
#include "qan/dispatch/main_loop.h"
#include "scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 2000;  // requests per benchmark iteration
constexpr const char* kApi = "qanmac_bench_echo";

struct Samples {
    std::vector<int64_t> latencyNs;
    double requests = 0;
    double seconds = 0;
};

std::mutex samplesMutex;
std::map<std::string, Samples> samples;

void record(const std::string& name, std::vector<int64_t>& latencies, double seconds) {
    std::lock_guard lock(samplesMutex);
    Samples& s = samples[name];
    s.requests += static_cast<double>(latencies.size());
    s.seconds += seconds;
    s.latencyNs.insert(s.latencyNs.end(), latencies.begin(), latencies.end());
}

int64_t nsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Everything both clients share: the fake backend, the logger and the command's wire form.
struct World {
    qan::bench::ScratchDir dir{"jsoncmd"};
    std::unique_ptr<corvex::testing::FakeBackend> backend;
    std::unique_ptr<QANMacHttp> http;
    nlohmann::json body = {{"token", "0123456789abcdef"}, {"platform", "linux"}, {"n", 1}};
    std::string url;
    QANMacHttpHeaders headers;  // as QANMacHttp sends them, for the plain peer
    std::string wireBody;

    World() {
        for (const char* var :
             {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            ::setenv(var, dir.path().c_str(), 1);
        }
        QANMacLog::setupIsRelease(
            true, "jsoncmd.bench", "",
            std::getenv("JSONCMD_BENCH_QUIET") ? QANMacLogLevelError : QANMacLogLevelInfo);
        backend = std::make_unique<corvex::testing::FakeBackend>(2);
        backend->setRecording(false);
        backend->setReply(
            std::string("/v3/") + kApi,
            {.body =
                 R"({"code":0,"msg":"ok","data":{"sentu36":"0f8fad5b-d9cb-469f-a165-70867728950e"}})"});

        QANMacHttpEnvironment env;
        env.sentu36 = [] { return std::string("0f8fad5b-d9cb-469f-a165-70867728950e"); };
        env.reportEvent = [](const std::string&, const nlohmann::json&) {};
        QANMacHttpSettings settings;
        settings.scheme = "http";
        settings.releaseHost = backend->hostPort();
        settings.networkAuthToken = "bench-token";
        http = std::make_unique<QANMacHttp>(std::move(env), std::move(settings));

        auto command = QANMacJsonCmdRequest::initV3WithApi(kApi, body);
        command->domain = backend->hostPort();
        url = command->toUrlWithScheme("http");
        headers = command->toHeaders(*http);
        wireBody = body.dump();
    }
};

World& world() {
    static World w;
    return w;
}

// Sends one request and calls `done` on the main loop with whether it succeeded.
using AsyncSend = std::function<void(std::function<void(bool ok)> done)>;

// Keeps `concurrency` requests in flight on the main loop, each completion sending the next,
// until kBatch have ended; `afterBatch` runs inside the timed batch.
void runAsync(benchmark::State& state, const std::string& name, const AsyncSend& send,
              const std::function<void()>& afterBatch = {}) {
    const int concurrency = static_cast<int>(state.range(0));
    auto& loop = qan::dispatch::mainLoop();
    int failures = 0;
    for (auto _ : state) {
        std::vector<int64_t> latencies;
        latencies.reserve(kBatch);
        int started = 0;
        int finished = 0;
        std::function<void()> sendOne;
        sendOne = [&] {
            ++started;
            const auto start = Clock::now();
            send([&, start](bool ok) {
                if (!ok) ++failures;
                latencies.push_back(nsSince(start));
                if (++finished == kBatch) {
                    loop.stop();
                } else if (started < kBatch) {
                    sendOne();
                }
            });
        };
        const auto batchStart = Clock::now();
        for (int i = 0; i < concurrency; ++i) sendOne();
        loop.run();
        if (afterBatch) afterBatch();
        record(name + "/" + std::to_string(concurrency), latencies,
               static_cast<double>(nsSince(batchStart)) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    if (failures > 0) state.SkipWithError("requests failed");
}

void BM_QANMacHttp(benchmark::State& state) {
    World& w = world();
    runAsync(
        state, "QANMacHttp",
        [&w](std::function<void(bool)> done) {
            w.http->sendQANJsonCmd(
                QANMacJsonCmdRequest::initV3WithApi(kApi, w.body),
                [done](const std::shared_ptr<QANMacJsonCmdResponse>&) { done(true); },
                [done](const QANError&) { done(false); });
        },
        // The batch's log lines are part of its cost.
        [] { qanmac_http::waitForLogWrites(); });
}

// Plain libcurl: the same request from easy handles on one multi handle.
void BM_PlainCurl(benchmark::State& state) {
    World& w = world();
    const int concurrency = static_cast<int>(state.range(0));
    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : w.headers.fields()) {
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    }
    headerList = curl_slist_append(headerList, "Expect:");
    struct Slot {
        CURL* easy = nullptr;
        std::string response;
        Clock::time_point start;
    };
    std::vector<Slot> slots(static_cast<size_t>(concurrency));
    auto onBody = +[](char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    };
    for (auto& slot : slots) {
        slot.easy = curl_easy_init();
        curl_easy_setopt(slot.easy, CURLOPT_URL, w.url.c_str());
        curl_easy_setopt(slot.easy, CURLOPT_HTTPHEADER, headerList);
        curl_easy_setopt(slot.easy, CURLOPT_POSTFIELDS, w.wireBody.c_str());
        curl_easy_setopt(slot.easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(w.wireBody.size()));
        curl_easy_setopt(slot.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.response);
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
    }
    CURLM* multi = curl_multi_init();
    int failures = 0;
    for (auto _ : state) {
        std::vector<int64_t> latencies;
        latencies.reserve(kBatch);
        int started = 0;
        const auto batchStart = Clock::now();
        if (concurrency == 1) {
            Slot& slot = slots.front();
            for (; started < kBatch; ++started) {
                slot.response.clear();
                const auto start = Clock::now();
                if (curl_easy_perform(slot.easy) != CURLE_OK) ++failures;
                nlohmann::json parsed = nlohmann::json::parse(slot.response, nullptr, false);
                if (!parsed.is_object()) ++failures;
                latencies.push_back(nsSince(start));
            }
        } else {
            auto startSlot = [&](Slot& slot) {
                ++started;
                slot.response.clear();
                slot.start = Clock::now();
                curl_multi_add_handle(multi, slot.easy);
            };
            for (auto& slot : slots) startSlot(slot);
            int finished = 0;
            while (finished < kBatch) {
                int running = 0;
                curl_multi_perform(multi, &running);
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg != CURLMSG_DONE) continue;
                    Slot* slot = nullptr;
                    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
                    if (message->data.result != CURLE_OK) ++failures;
                    curl_multi_remove_handle(multi, slot->easy);
                    nlohmann::json parsed = nlohmann::json::parse(slot->response, nullptr, false);
                    if (!parsed.is_object()) ++failures;
                    latencies.push_back(nsSince(slot->start));
                    ++finished;
                    if (started < kBatch) startSlot(*slot);
                }
                if (finished < kBatch) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
        }
        record("libcurl/" + std::to_string(concurrency), latencies,
               static_cast<double>(nsSince(batchStart)) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    for (auto& slot : slots) curl_easy_cleanup(slot.easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headerList);
    if (failures > 0) state.SkipWithError("requests failed");
}

void BM_AsyncCurl(benchmark::State& state) {
    World& w = world();
    AsyncCurl client(w.url, w.headers, w.wireBody);
    runAsync(state, "libcurl async",
             [&client](std::function<void(bool)> done) { client.send(std::move(done)); });
}

// Context for the table: one INFO line through the logger facade, as the client writes five per
// command (one of them the whole statistics event).
void BM_LogLine(benchmark::State& state) {
    world();
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    auto logger = QANMacLog::sharedInstance();
    for (auto _ : state) {
        logger->log(QANMacLogLevelInfo, "QANMacHttp", __FILE__, __func__, __LINE__, "[req:%ld]%s",
                    7L, text.c_str());
    }
}

BENCHMARK(BM_LogLine)->Arg(64)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCurl)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsyncCurl)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QANMacHttp)->Arg(1)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

void printSummary() {
    qan::bench::TextTable table({"client / in flight", "req/s", "p50 us", "p99 us",
                                 "req/s vs libcurl", "p50 vs libcurl", "p99 vs libcurl"});
    for (const char* concurrency : {"1", "32"}) {
        const Samples& plain = samples[std::string("libcurl/") + concurrency];
        const double plainRate = plain.seconds > 0 ? plain.requests / plain.seconds : 0;
        const double plainP50 = qan::bench::Percentile(plain.latencyNs, 0.50) / 1000.0;
        const double plainP99 = qan::bench::Percentile(plain.latencyNs, 0.99) / 1000.0;
        for (const char* client : {"libcurl", "libcurl async", "QANMacHttp"}) {
            const Samples& s = samples[std::string(client) + "/" + concurrency];
            const double rate = s.seconds > 0 ? s.requests / s.seconds : 0;
            const double p50 = qan::bench::Percentile(s.latencyNs, 0.50) / 1000.0;
            const double p99 = qan::bench::Percentile(s.latencyNs, 0.99) / 1000.0;
            table.addRow({std::string(client) + " / " + concurrency, qan::bench::FormatNumber(rate),
                          qan::bench::FormatNumber(p50, 1), qan::bench::FormatNumber(p99, 1),
                          qan::bench::FormatRatio(rate, plainRate),
                          qan::bench::FormatRatio(p50, plainP50),
                          qan::bench::FormatRatio(p99, plainP99)});
        }
    }
    std::cout << "\nJSON-command round trips against the loopback fake backend\n";
    table.print(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    world().http.reset();
    return 0;
}
