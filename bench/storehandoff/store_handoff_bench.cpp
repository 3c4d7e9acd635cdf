// A second start of the store with a URL, measured from its process start until it exits,
// which it does once the running store has handled the URL (the hand-off's answer comes after
// the routes ran). Peers in the same run: the same program's shortest start, the status query,
// which ends without any hand-off, and a bare process start (/bin/true). Goal: the hand-off
// stays under 100 ms.
//
//   build/bench/storehandoff/store_handoff_bench
//
// Runs in a temporary root of its own (HOME, TMPDIR, the applications folder), starts one
// store there and stops it, and the service it started, by pid at the end.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/process/run.h"
#include "qan/testsupport/test_root.h"
#include "store_programs.h"

namespace {

namespace fs = std::filesystem;

fs::path storeExecutable;

void runOnce(benchmark::State& state, const std::vector<std::string>& argv) {
    const auto result = qan::process::run(argv);
    if (!result.launched || result.exitStatus != 0) {
        state.SkipWithError(("the program failed: " + result.error).c_str());
    }
}

void BM_SecondStartURLHandled(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        runOnce(state, {storeExecutable.string(), "qan://main/show?bench=" + std::to_string(n++)});
    }
}
BENCHMARK(BM_SecondStartURLHandled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_StatusQueryStart(benchmark::State& state) {
    for (auto _ : state)
        runOnce(state, {storeExecutable.string(), "--context-menu-extension-status"});
}
BENCHMARK(BM_StatusQueryStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_BareProcessStart(benchmark::State& state) {
    for (auto _ : state) runOnce(state, {"/bin/true"});
}
BENCHMARK(BM_BareProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

bool waitFor(const fs::path& file, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto root = std::make_unique<qan::testsupport::TestRoot>();
    storeExecutable =
        storvane::testing::prepareOffscreenStore(STORVANE_BUNDLE, qan::paths::applications());
    const auto store = qan::process::startDetached({storeExecutable.string()},
                                                   {.stderrFile = root->path() / "store.out"});
    if (!store.ok) {
        std::fprintf(stderr, "the store did not start: %s\n", store.error.c_str());
        return 1;
    }
    // The store notes its presentation once its launch sequence runs; give the rest of the
    // sequence a moment, so the URLs are handled at once rather than kept for later.
    const fs::path presentation =
        qan::paths::tmp() / ("qanStore." + std::to_string(::geteuid()) + "." +
                             std::to_string(store.pid) + ".presentation");
    const bool ready = waitFor(presentation, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (ready)
        benchmark::RunSpecifiedBenchmarks();
    else
        std::fprintf(stderr, "the store never finished launching\n");

    // The store and the service it started.
    storvane::testing::stopProcessesUnder(root->path());
    benchmark::Shutdown();
    return ready ? 0 : 1;
}
