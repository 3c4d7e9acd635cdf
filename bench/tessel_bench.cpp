// Tessel against LMDB, SQLite, LevelDB, RocksDB and std::unordered_map on the same data in one
// run: set and get of every key with int32 and with 100-byte string values, reload of a closed
// store, size of the files, and how soon another process sees a change. Ends with one table of
// the numbers and the ratios Tessel / peer, and the product goals checked against them.
//
//   tessel_bench                          1 M keys, 300 changes
//   TESSEL_BENCH_KEYS=100000 tessel_bench  a shorter run
//   TESSEL_BENCH_CHANGES=100 tessel_bench
//
// Write modes: Tessel single-process (multi-process for the change test); LMDB MDB_NOSYNC and
// SQLite (WAL, synchronous=OFF) commit every 1000 puts, a transaction per change in the change
// test; LevelDB and RocksDB put each key on its own without sync. Reads are single gets from
// the store that the set benchmark wrote, closed and opened again, for at most 4 s a store.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "kv/leveldb_store.h"
#include "kv/lmdb_store.h"
#include "kv/map_store.h"
#include "kv/results.h"
#include "kv/rocksdb_store.h"
#include "kv/sqlite_store.h"
#include "kv/store_benchmarks.h"
#include "kv/tessel_store.h"
#include "kv/workload.h"
#include "scratch_dir.h"

namespace kv = qan::bench::kv;

namespace {

// `iterations` runs of `function`, which times itself (manual time).
void add(const std::string& name, void (*function)(benchmark::State&), size_t iterations,
         benchmark::TimeUnit unit) {
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->Iterations(static_cast<benchmark::IterationCount>(iterations))
        ->UseManualTime()
        ->Unit(unit);
}

template <class Store, class Values>
void registerSet() {
    add(std::string("set/") + Values::kName + "/" + Store::kName, kv::setBenchmark<Store, Values>,
        1, benchmark::kMillisecond);
}

template <class Store, class Values>
void registerGet() {
    add(std::string("get/") + Values::kName + "/" + Store::kName, kv::getBenchmark<Store, Values>,
        1, benchmark::kMillisecond);
}

template <class Store>
void registerReload() {
    add(std::string("reload/") + Store::kName, kv::reloadBenchmark<Store>,
        kv::Workload::shared().size().reloads, benchmark::kMillisecond);
}

template <class Store>
void registerChange() {
    add(std::string("change/") + Store::kName, kv::changeBenchmark<Store>, 1,
        benchmark::kMicrosecond);
}

template <class Values, class... Stores>
void registerSetAndGet() {
    (registerSet<Stores, Values>(), ...);
    (registerGet<Stores, Values>(), ...);
}

// Rows in this order, sizes last.
void declareRows() {
    kv::Results& results = kv::Results::shared();
    for (const char* values : {kv::IntValues::kName, kv::StringValues::kName}) {
        results.declare(kv::setMetric(values), "ns/op");
        results.declare(kv::getMetric(values), "ns/op");
    }
    results.declare(kv::kReloadMetric, "ms");
    results.declare(kv::kChangeMetric, "us");
    for (const char* values : {kv::IntValues::kName, kv::StringValues::kName}) {
        results.declare(kv::sizeMetric(values), "MB");
    }
}

void registerAll() {
    using kv::LeveldbStore, kv::LmdbStore, kv::MapStore, kv::RocksdbStore, kv::SqliteStore,
        kv::TesselStore;
    registerSetAndGet<kv::IntValues, TesselStore, LmdbStore, SqliteStore, LeveldbStore,
                      RocksdbStore, MapStore>();
    registerSetAndGet<kv::StringValues, TesselStore, LmdbStore, SqliteStore, LeveldbStore,
                      RocksdbStore, MapStore>();
    registerReload<TesselStore>();
    registerReload<LmdbStore>();
    registerReload<SqliteStore>();
    registerReload<LeveldbStore>();
    registerReload<RocksdbStore>();
    // LevelDB locks its folder to one process, and the map lives in one.
    registerChange<TesselStore>();
    registerChange<LmdbStore>();
    registerChange<SqliteStore>();
    registerChange<RocksdbStore>();
}

void printNotes(std::ostream& out) {
    out << "\nLower is better everywhere; a ratio below 1.00x means Tessel needs less.\n"
        << "Tessel single-process, multi-process in the change row. LMDB (MDB_NOSYNC) and SQLite\n"
        << "(WAL, synchronous=OFF) commit every " << kv::kWriteBatch
        << " puts, every change in the change row;\n"
        << "LevelDB and RocksDB put one key at a time without sync. Gets in shuffled order from\n"
        << "the store closed and opened again, at most " << kv::kReadBudgetNanos / 1'000'000'000
        << " s of reads a store.\nReload: median of " << kv::Workload::shared().size().reloads
        << " runs, the files in the page cache.\n";
}

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

// Writes faster than every peer; reads within 2x of std::unordered_map; reload under 50 ms.
void printGoals(std::ostream& out) {
    const kv::Results& results = kv::Results::shared();
    const std::string tessel = kv::TesselStore::kName;
    const std::vector<std::string> peers{kv::LmdbStore::kName, kv::SqliteStore::kName,
                                         kv::LeveldbStore::kName, kv::RocksdbStore::kName};
    out << "\nGoals\n";
    for (const char* values : {kv::IntValues::kName, kv::StringValues::kName}) {
        const std::string metric = kv::setMetric(values);
        const auto mine = results.value(metric, tessel);
        std::optional<double> best;
        std::string bestPeer = "none";
        for (const std::string& peer : peers) {
            const auto theirs = results.value(metric, peer);
            if (theirs && (!best || *theirs < *best)) {
                best = theirs;
                bestPeer = peer;
            }
        }
        out << "  writes faster than every peer, " << metric << ": Tessel "
            << (mine ? qan::bench::FormatNumber(*mine, 0) : "n/a") << " ns/op, fastest peer "
            << bestPeer << " " << (best ? qan::bench::FormatNumber(*best, 0) : "n/a")
            << " ns/op: " << (mine && best ? verdict(*mine < *best) : "n/a") << "\n";
    }
    for (const char* values : {kv::IntValues::kName, kv::StringValues::kName}) {
        const std::string metric = kv::getMetric(values);
        const auto mine = results.value(metric, tessel);
        const auto map = results.value(metric, kv::MapStore::kName);
        out << "  reads within 2x of unordered_map, " << metric << ": "
            << (mine && map
                    ? qan::bench::FormatRatio(*mine, *map) + ": " + verdict(*mine <= 2 * *map)
                    : "n/a")
            << "\n";
    }
    const auto reload = results.value(kv::kReloadMetric, tessel);
    out << "  reload of " << kv::Workload::shared().size().reloadKeys << " keys under 50 ms: "
        << (reload ? qan::bench::FormatNumber(*reload, 2) + " ms: " + verdict(*reload < 50.0)
                   : "n/a")
        << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    qan::bench::ScratchDir root("tessel");
    if (!root.ok()) {
        std::fprintf(stderr, "cannot make a scratch folder under $TMPDIR or /tmp\n");
        return 1;
    }
    kv::TesselStore::initializeLibrary((root.path() / "default").string());
    const kv::Workload& workload = kv::Workload::shared();  // built before anything is timed
    std::printf("%zu keys (reload %zu), %zu changes, data under %s and its siblings\n",
                workload.keyCount(), workload.size().reloadKeys, workload.size().changes,
                root.path().c_str());
    kv::Results::shared().setStoreOrder({kv::TesselStore::kName, kv::LmdbStore::kName,
                                         kv::SqliteStore::kName, kv::LeveldbStore::kName,
                                         kv::RocksdbStore::kName, kv::MapStore::kName});
    declareRows();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::cout << "\n";
    kv::Results::shared().print(std::cout, kv::TesselStore::kName);
    printNotes(std::cout);
    printGoals(std::cout);
    return 0;
}
