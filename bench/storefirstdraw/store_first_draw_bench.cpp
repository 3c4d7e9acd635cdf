// The store's start: from the moment its process is started until its main window first
// draws, next to an empty Qt Widgets program that shows a window of the same size. Goal: the
// store's first draw within 1.5 times the empty program's.
//
//   build/bench/storefirstdraw/store_first_draw_bench
//
// Both programs run offscreen in a temporary root of their own (HOME, TMPDIR, the
// applications folder, where the store's bundle is placed so it starts without installing
// itself) and write the moment of their first draw (CLOCK_MONOTONIC) to the file that
// QAN_BENCH_FIRST_DRAW_FILE names; each run is timed from just before the start to that
// moment, then the program is ended with SIGTERM. The first store start also installs and
// starts the background service, so one untimed start comes first. At the end every process
// started from the root is stopped by its pid.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "qan/paths/paths.h"
#include "qan/process/detached.h"
#include "qan/testsupport/test_root.h"
#include "store_programs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the programs note it

fs::path storeExecutable;
fs::path marker;

std::optional<long long> readMarker() {
    std::ifstream in(marker);
    long long nanoseconds = 0;
    if (in >> nanoseconds) return nanoseconds;
    return std::nullopt;
}

bool gone(pid_t pid) { return ::kill(pid, 0) != 0; }

void endProcess(pid_t pid) {
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!gone(pid) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!gone(pid)) ::kill(pid, SIGKILL);
    while (!gone(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Milliseconds from the start of `argv` until it first drew; none on failure.
std::optional<double> timeFirstDraw(const std::vector<std::string>& argv) {
    std::error_code ec;
    fs::remove(marker, ec);
    const auto before = Clock::now();
    const auto started = qan::process::startDetached(argv, {});
    if (!started.ok) return std::nullopt;
    const auto deadline = before + std::chrono::seconds(60);
    std::optional<long long> drawn;
    while (!(drawn = readMarker()) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    endProcess(started.pid);
    if (!drawn) return std::nullopt;
    const long long startedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
    return static_cast<double>(*drawn - startedAt) / 1e6;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        const std::optional<double> ms = timeFirstDraw(argv);
        if (!ms) {
            state.SkipWithError("the program did not draw within 60 s");
            return;
        }
        state.SetIterationTime(*ms / 1000.0);
    }
}

void BM_StoreFirstDraw(benchmark::State& state) { measure(state, {storeExecutable.string()}); }
BENCHMARK(BM_StoreFirstDraw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_EmptyQtWindowFirstDraw(benchmark::State& state) { measure(state, {EMPTY_WINDOW_EXE}); }
BENCHMARK(BM_EmptyQtWindowFirstDraw)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto root = std::make_unique<qan::testsupport::TestRoot>();
    storeExecutable =
        storvane::testing::prepareOffscreenStore(STORVANE_BUNDLE, qan::paths::applications());
    marker = root->path() / "first-draw";
    ::setenv("QAN_BENCH_FIRST_DRAW_FILE", marker.c_str(), 1);

    // Installs the service and leaves it running, as on any later start.
    const bool warm = timeFirstDraw({storeExecutable.string()}).has_value();
    if (warm)
        benchmark::RunSpecifiedBenchmarks();
    else
        std::fprintf(stderr, "the store never drew its window\n");

    storvane::testing::stopProcessesUnder(root->path());
    benchmark::Shutdown();
    return warm ? 0 : 1;
}
