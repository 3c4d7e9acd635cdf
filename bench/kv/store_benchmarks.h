#pragma once
// The measurements, as Google Benchmark functions templated over the store type (see
// open_options.h) and the kind of value. Each works in its own scratch folder (a get in the one
// its set left behind) and records its numbers in Results.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "kv/change_latency.h"
#include "kv/open_options.h"
#include "kv/reader_process.h"
#include "kv/results.h"
#include "kv/value_kinds.h"
#include "kv/workload.h"
#include "scratch_dir.h"

namespace qan::bench::kv {

// Puts per transaction for LMDB and SQLite in the set benchmarks, as a bulk writer would.
constexpr size_t kWriteBatch = 1000;

// Time after which a get benchmark stops reading, to keep a run of the slow stores short.
constexpr int64_t kReadBudgetNanos = 4'000'000'000;

inline std::string setMetric(const char* values) { return std::string("set ") + values; }
inline std::string getMetric(const char* values) { return std::string("get ") + values; }
inline std::string sizeMetric(const char* values) {
    return std::string("files on disk, ") + values;
}
inline const std::string kReloadMetric = "reload: open + first get";
inline const std::string kChangeMetric = "change seen by other process, median";

inline double seconds(int64_t nanos) { return static_cast<double>(nanos) / 1e9; }

// Puts the values of keys [0, count) in the workload's write order; false with the store's
// error in `state` when a put fails.
template <class Store, class Values>
bool fill(benchmark::State& state, Store& store, const Workload& w, size_t count) {
    for (uint32_t i : w.writeOrder()) {
        if (i < count && !store.put(w.key(i), Values::value(w, i))) {
            state.SkipWithError(store.error().c_str());
            return false;
        }
    }
    if (!store.flush()) {
        state.SkipWithError(store.error().c_str());
        return false;
    }
    return true;
}

template <class Store>
bool openIn(benchmark::State& state, Store& store, const ScratchDir& dir, const OpenOptions& o) {
    if (!dir.ok()) {
        state.SkipWithError("no scratch folder");
        return false;
    }
    if (!store.open(dir.path().string(), o)) {
        state.SkipWithError(store.error().c_str());
        return false;
    }
    return true;
}

// The folder of a store that setBenchmark wrote and closed, handed on to getBenchmark so that
// every store is filled once per kind of value.
template <class Store, class Values>
std::unique_ptr<ScratchDir>& writtenStore() {
    static std::unique_ptr<ScratchDir> dir;
    return dir;
}

// Every key once, into an empty store; then the size of its files once it is closed.
template <class Store, class Values>
void setBenchmark(benchmark::State& state) {
    const Workload& w = Workload::shared();
    auto dir = std::make_unique<ScratchDir>(std::string("tessel-") + Store::kName);
    Store store;
    if (!openIn(state, store, *dir, OpenOptions{.batch = kWriteBatch})) {
        return;
    }
    int64_t nanos = 0;
    for (auto _ : state) {
        const int64_t start = steadyNanos();
        const bool ok = fill<Store, Values>(state, store, w, w.keyCount());
        nanos = steadyNanos() - start;
        if (!ok) {
            break;
        }
        state.SetIterationTime(seconds(nanos));
    }
    store.close();
    if (state.error_occurred()) {
        return;
    }
    const double perOp = static_cast<double>(nanos) / static_cast<double>(w.keyCount());
    state.counters["ns/op"] = perOp;
    Results::shared().record(setMetric(Values::kName), "ns/op", Store::kName, perOp);
    if constexpr (keepsDataWhenClosed<Store>()) {
        Results::shared().record(sizeMetric(Values::kName), "MB", Store::kName,
                                 static_cast<double>(dir->fileBytes()) / 1e6);
        writtenStore<Store, Values>() = std::move(dir);
    }
}

// Every key once, in another shuffled order, from the store that setBenchmark wrote, opened
// again (or from a store filled here when that one is not there). A store that needs more than
// kReadBudgetNanos stops early: the keys it read are a random sample of the store all the same.
template <class Store, class Values>
void getBenchmark(benchmark::State& state) {
    const Workload& w = Workload::shared();
    std::unique_ptr<ScratchDir> dir = std::move(writtenStore<Store, Values>());
    const bool written = dir != nullptr;
    if (!written) {
        dir = std::make_unique<ScratchDir>(std::string("tessel-") + Store::kName);
    }
    Store store;
    if (!openIn(state, store, *dir, OpenOptions{.batch = kWriteBatch}) ||
        (!written && !fill<Store, Values>(state, store, w, w.keyCount()))) {
        return;
    }
    int64_t nanos = 0;
    size_t reads = 0;
    typename Values::Read read{};
    for (auto _ : state) {
        int64_t total = 0;
        size_t missing = 0;
        const int64_t start = steadyNanos();
        for (uint32_t i : w.readOrder()) {
            if (store.get(w.key(i), read)) {
                total += Values::digest(read);
            } else {
                ++missing;
            }
            if (++reads % 1024 == 0 && steadyNanos() - start > kReadBudgetNanos) {
                break;
            }
        }
        nanos = steadyNanos() - start;
        int64_t expected = 0;
        for (size_t r = 0; r < reads; ++r) {
            const uint32_t i = w.readOrder()[r];
            expected += Values::digest(Values::value(w, i));
        }
        if (missing != 0 || total != expected) {
            const std::string why =
                "read back wrong values (" + std::to_string(missing) + " missing) " + store.error();
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(seconds(nanos));
    }
    if (state.error_occurred()) {
        return;
    }
    state.counters["keys read"] = static_cast<double>(reads);
    const double perOp = static_cast<double>(nanos) / static_cast<double>(reads);
    state.counters["ns/op"] = perOp;
    Results::shared().record(getMetric(Values::kName), "ns/op", Store::kName, perOp);
}

// A closed store of reloadKeys string values, opened again and read once; the median of
// WorkloadSize::reloads runs. The files are in the page cache: this is the store's own cost.
template <class Store>
void reloadBenchmark(benchmark::State& state) {
    const Workload& w = Workload::shared();
    const size_t count = w.size().reloadKeys;
    ScratchDir dir(std::string("tessel-") + Store::kName);
    {
        Store writer;
        if (!openIn(state, writer, dir, OpenOptions{.batch = kWriteBatch}) ||
            !fill<Store, StringValues>(state, writer, w, count)) {
            return;
        }
    }
    const std::string& key = w.key(count / 2);
    std::vector<double> millis;
    for (auto _ : state) {
        Store store;
        std::string value;
        const int64_t start = steadyNanos();
        const bool ok = store.open(dir.path().string(), OpenOptions{}) && store.get(key, value);
        const int64_t nanos = steadyNanos() - start;
        if (!ok || value != w.stringValue(count / 2)) {
            state.SkipWithError(("reload failed: " + store.error()).c_str());
            break;
        }
        state.SetIterationTime(seconds(nanos));
        millis.push_back(static_cast<double>(nanos) / 1e6);
    }
    if (!state.error_occurred()) {
        Results::shared().record(kReloadMetric, "ms", Store::kName, Median(millis));
    }
}

// See change_latency.h; the reported time is the median of the samples.
template <class Store>
void changeBenchmark(benchmark::State& state) {
    const Workload& w = Workload::shared();
    ScratchDir dir(std::string("tessel-") + Store::kName);
    if (!dir.ok()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::vector<int64_t> samples;
    for (auto _ : state) {
        std::string error;
        samples =
            measureChangeLatency<Store>(dir.path().string(), w.key(0), w.size().changes, error);
        if (samples.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(seconds(static_cast<int64_t>(Percentile(samples, 0.5))));
    }
    if (state.error_occurred()) {
        return;
    }
    state.counters["p50 us"] = Percentile(samples, 0.5) / 1e3;
    state.counters["p90 us"] = Percentile(samples, 0.9) / 1e3;
    state.counters["max us"] = Percentile(samples, 1.0) / 1e3;
    Results::shared().record(kChangeMetric, "us", Store::kName, Percentile(samples, 0.5) / 1e3);
}

}  // namespace qan::bench::kv
