// relog against spdlog's asynchronous logger and glog, in the same run: caller-side cost per
// record (sampled per call with a steady clock), records per second until everything is on disk
// (final flush and close included), and bytes on disk per record. Ends with a plain table of the
// results and of the ratios relog/spdlog and relog/glog.
//
//   relog_bench                    1,000,000 records per run (about 2 minutes)
//   relog_bench --quick            100,000 records per run
//   QAN_BENCH_RECORDS=N relog_bench
//
// Google Benchmark's own flags work as usual: --benchmark_filter=glog, and
// --benchmark_repetitions=3 for a summary of medians over three runs of each case.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "log/log_subject.h"
#include "log/relog_subject.h"
#include "scratch_dir.h"

namespace qan::bench {
namespace {

constexpr int64_t kFullRecords = 1'000'000;
constexpr int64_t kQuickRecords = 100'000;
// One call in this many is timed; timing every call would add two clock reads to each record.
constexpr int64_t kSampleEvery = 16;
constexpr size_t kMessagePoolSize = 4096;
constexpr int kThreadCounts[] = {1, 8};

struct Settings {
    int64_t records = kFullRecords;
};

Settings& CurrentSettings() {
    static Settings settings;
    return settings;
}

// About 100-byte texts that vary like real request logs: fixed words, changing numbers.
const std::vector<std::string>& MessagePool() {
    static const std::vector<std::string> pool = [] {
        std::mt19937 random(20240101);
        const char* ops[] = {"open", "read", "write", "sync", "close", "stat"};
        std::vector<std::string> texts;
        texts.reserve(kMessagePoolSize);
        for (size_t i = 0; i < kMessagePoolSize; ++i) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "%.*s req=%08u user=%06u op=%s path=/api/v2/items/%u status=%u "
                          "bytes=%u elapsed_us=%u",
                          static_cast<int>(kRecordMarker.size()), kRecordMarker.data(),
                          static_cast<unsigned>(random() % 100000000u),
                          static_cast<unsigned>(random() % 1000000u), ops[random() % 6],
                          static_cast<unsigned>(random() % 100000u),
                          random() % 10 == 0 ? 404u : 200u,
                          static_cast<unsigned>(random() % 65536u),
                          static_cast<unsigned>(random() % 100000u));
            texts.emplace_back(text);
        }
        return texts;
    }();
    return pool;
}

struct RunResult {
    bool ok = false;
    std::string error;
    double seconds = 0.0;
    std::vector<int64_t> latency_ns;
    uint64_t bytes = 0;
    int64_t on_disk = 0;
};

struct Summary {
    double p50_ns = 0.0;
    double p99_ns = 0.0;
    double records_per_second = 0.0;
    double bytes_per_record = 0.0;
    int64_t lost = 0;
};

using SubjectFactory = std::function<std::unique_ptr<LogSubject>()>;

struct SubjectEntry {
    std::string name;
    SubjectFactory make;
};

std::map<std::pair<std::string, int>, std::vector<Summary>>& Results() {
    static std::map<std::pair<std::string, int>, std::vector<Summary>> results;
    return results;
}

void WriteShare(LogSubject& subject, int thread_index, int64_t count, std::latch& ready,
                std::latch& start, std::vector<int64_t>& latency_ns) {
    const auto& pool = MessagePool();
    latency_ns.reserve(static_cast<size_t>(count / kSampleEvery + 1));
    LogMessage message;
    message.thread_index = thread_index;
    ready.count_down();
    start.wait();
    for (int64_t i = 0; i < count; ++i) {
        // Threads start at different messages so that they do not write identical streams.
        message.text = pool[static_cast<size_t>(i + thread_index * 7919) % pool.size()];
        if (i % kSampleEvery == 0) {
            const auto t0 = std::chrono::steady_clock::now();
            subject.write(message);
            const auto t1 = std::chrono::steady_clock::now();
            latency_ns.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        } else {
            subject.write(message);
        }
    }
}

RunResult RunOnce(LogSubject& subject, const ScratchDir& dir, int threads, int64_t records) {
    RunResult result;
    if (!dir.ok()) {
        result.error = "cannot make a scratch folder";
        return result;
    }
    if (!subject.open(dir.path(), result.error)) {
        return result;
    }
    std::latch ready(threads);
    std::latch start(1);
    std::vector<std::vector<int64_t>> samples(static_cast<size_t>(threads));
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        const int64_t share = records / threads + (t < records % threads ? 1 : 0);
        writers.emplace_back(WriteShare, std::ref(subject), t, share, std::ref(ready),
                             std::ref(start), std::ref(samples[static_cast<size_t>(t)]));
    }
    ready.wait();
    const auto begin = std::chrono::steady_clock::now();
    start.count_down();
    for (auto& writer : writers) {
        writer.join();
    }
    subject.close();
    const auto end = std::chrono::steady_clock::now();

    result.seconds = std::chrono::duration<double>(end - begin).count();
    for (auto& part : samples) {
        result.latency_ns.insert(result.latency_ns.end(), part.begin(), part.end());
    }
    result.bytes = dir.fileBytes(subject.workingFileSuffixes());
    result.on_disk = subject.countRecords(dir.path());
    result.ok = true;
    return result;
}

void BM_Log(benchmark::State& state, const SubjectEntry& entry, int threads) {
    const int64_t records = CurrentSettings().records;
    for (auto _ : state) {
        auto subject = entry.make();
        RunResult run;
        {
            ScratchDir dir(entry.name);
            run = RunOnce(*subject, dir, threads, records);
        }
        if (!run.ok) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        Summary summary;
        summary.p50_ns = Percentile(run.latency_ns, 0.50);
        summary.p99_ns = Percentile(run.latency_ns, 0.99);
        // Counted as what reached disk, so a logger that drops records looks neither faster nor
        // smaller than it is.
        const int64_t stored = run.on_disk > 0 ? run.on_disk : records;
        summary.records_per_second = static_cast<double>(stored) / run.seconds;
        summary.bytes_per_record = static_cast<double>(run.bytes) / static_cast<double>(stored);
        summary.lost = run.on_disk < 0 ? -1 : records - run.on_disk;
        Results()[{entry.name, threads}].push_back(summary);

        state.SetIterationTime(run.seconds);
        state.counters["p50_ns"] = summary.p50_ns;
        state.counters["p99_ns"] = summary.p99_ns;
        state.counters["rec/s"] = summary.records_per_second;
        state.counters["B/rec"] = summary.bytes_per_record;
        state.counters["lost"] = static_cast<double>(summary.lost);
    }
}

SubjectEntry Relog(RelogVariant variant) {
    std::string name = variant.name;
    return {std::move(name), [variant] { return MakeRelogSubject(variant); }};
}

std::vector<SubjectEntry> Subjects() {
    return {
        {"spdlog-async", MakeSpdlogSubject},
        {"glog", MakeGlogSubject},
        // The product's configuration: zlib blocks, with and without a server key.
        Relog({.name = "relog-zlib", .compression = 0}),
        Relog({.name = "relog-zlib-key", .compression = 0, .server_key = true}),
        // The cheapest compressor the configuration offers, to show what compression costs.
        Relog({.name = "relog-zstd1", .compression = 1, .compression_level = 1}),
    };
}

// Median of each metric over the repetitions of one case.
Summary MedianOf(const std::vector<Summary>& runs) {
    auto metric = [&](auto field) {
        std::vector<double> values;
        for (const auto& run : runs) {
            values.push_back(static_cast<double>(run.*field));
        }
        return Median(values);
    };
    Summary median;
    median.p50_ns = metric(&Summary::p50_ns);
    median.p99_ns = metric(&Summary::p99_ns);
    median.records_per_second = metric(&Summary::records_per_second);
    median.bytes_per_record = metric(&Summary::bytes_per_record);
    median.lost = 0;
    for (const auto& run : runs) {
        median.lost = run.lost < 0 || median.lost < 0 ? -1 : std::max(median.lost, run.lost);
    }
    return median;
}

// The product owner's goal against spdlog's async logger: caller p50 at most spdlog's and bytes
// on disk at most a third of spdlog's, without losing records.
std::string GoalVerdict(const Summary& relog, const Summary& spdlog) {
    const bool fast = relog.p50_ns <= spdlog.p50_ns;
    const bool small = relog.bytes_per_record * 3.0 <= spdlog.bytes_per_record;
    std::string verdict = std::string(fast ? "met" : "MISSED") + " / " + (small ? "met" : "MISSED");
    if (relog.lost < 0) {
        verdict += ", records unreadable";
    } else if (relog.lost > 0) {
        verdict += ", but " + std::to_string(relog.lost) + " records lost";
    }
    return verdict;
}

void PrintSummary(const std::vector<SubjectEntry>& subjects) {
    const Settings& settings = CurrentSettings();
    std::map<std::pair<std::string, int>, Summary> medians;
    for (const auto& [key, runs] : Results()) {
        medians[key] = MedianOf(runs);
    }

    std::cout
        << "\nrecords per run: " << settings.records << ", caller ns sampled 1 in " << kSampleEvery
        << ", medians over repetitions, lost = records missing on disk "
        << "(worst repetition);\nrecords/s and bytes/record count the records found on disk\n\n";
    TextTable results({"logger", "threads", "caller p50 ns", "caller p99 ns", "records/s to disk",
                       "bytes/record", "lost"});
    for (int threads : kThreadCounts) {
        for (const auto& subject : subjects) {
            const auto it = medians.find({subject.name, threads});
            if (it == medians.end()) {
                continue;
            }
            const Summary& s = it->second;
            results.addRow({subject.name, std::to_string(threads), FormatNumber(s.p50_ns),
                            FormatNumber(s.p99_ns), FormatNumber(s.records_per_second),
                            FormatNumber(s.bytes_per_record, 1),
                            s.lost < 0 ? "?" : std::to_string(s.lost)});
        }
    }
    results.print(std::cout);

    std::cout << "\nratios (relog / peer; below 1 is better for caller ns and bytes, above 1 for "
                 "records/s)\n\n";
    TextTable ratios({"relog variant", "peer", "threads", "p50 ns", "p99 ns", "records/s",
                      "bytes/record", "goal: p50 <= spdlog, bytes <= 1/3 spdlog"});
    for (int threads : kThreadCounts) {
        for (const auto& relog : subjects) {
            if (relog.name.rfind("relog", 0) != 0 || !medians.count({relog.name, threads})) {
                continue;
            }
            const Summary& r = medians[{relog.name, threads}];
            for (const char* peer : {"spdlog-async", "glog"}) {
                if (!medians.count({peer, threads})) {
                    continue;
                }
                const Summary& p = medians[{peer, threads}];
                const std::string goal =
                    std::strcmp(peer, "spdlog-async") == 0 ? GoalVerdict(r, p) : "";
                ratios.addRow({relog.name, peer, std::to_string(threads),
                               FormatRatio(r.p50_ns, p.p50_ns), FormatRatio(r.p99_ns, p.p99_ns),
                               FormatRatio(r.records_per_second, p.records_per_second),
                               FormatRatio(r.bytes_per_record, p.bytes_per_record), goal});
            }
        }
    }
    ratios.print(std::cout);
}

// Takes --quick out of argv (Google Benchmark rejects flags it does not know) and reads
// QAN_BENCH_RECORDS.
void ReadSettings(int& argc, char** argv) {
    Settings& settings = CurrentSettings();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            settings.records = kQuickRecords;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (const char* env = std::getenv("QAN_BENCH_RECORDS"); env != nullptr) {
        const long long value = std::atoll(env);
        if (value > 0) {
            settings.records = value;
        }
    }
}

}  // namespace
}  // namespace qan::bench

int main(int argc, char** argv) {
    using namespace qan::bench;
    ReadSettings(argc, argv);
    MessagePool();  // built before any timing starts
    const auto subjects = Subjects();
    for (int threads : kThreadCounts) {
        for (const auto& subject : subjects) {
            const std::string name = subject.name + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), BM_Log, subject, threads)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(subjects);
    return 0;
}
