#pragma once
// How long a change takes to reach another process: a forked reader polls one key of the store
// while this process writes the values 1..changes into it, one at a time, each waiting until
// the reader has read it. A sample is the time from the start of the writer's put (commit
// included) to the reader's first read of the new value.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "kv/open_options.h"
#include "kv/reader_process.h"

namespace qan::bench::kv {

constexpr std::chrono::milliseconds kOpenTimeout{30'000};
constexpr std::chrono::milliseconds kChangeTimeout{5'000};

// The reader's side, in the child: open as a follower and poll until told to stop.
template <class Store>
int followChanges(SharedBoard& board, const std::string& dir, std::string_view key) {
    SharedBoard::Header& header = board.header();
    const pid_t parent = getppid();
    if (!waitFor([&] { return header.writerReady.load(std::memory_order_acquire) != 0; },
                 kOpenTimeout)) {
        board.readerFailed("the writer did not open the store");
        return 1;
    }
    Store store;
    if (!store.open(dir, OpenOptions{.batch = 1, .multiProcess = true, .follower = true})) {
        board.readerFailed(store.error());
        return 1;
    }
    header.readerState.store(SharedBoard::kPolling, std::memory_order_release);
    int32_t value = 0;
    for (uint64_t polls = 1; header.stop.load(std::memory_order_acquire) == 0; ++polls) {
        if (store.refresh() && store.get(key, value)) {
            board.publishSeen(value);
        }
        if (polls % 4096 == 0 && getppid() != parent) {
            return 1;  // the writer is gone
        }
    }
    return 0;
}

// Nanosecond samples, one per change; empty with `error` set when the run could not finish.
template <class Store>
std::vector<int64_t> measureChangeLatency(const std::string& dir, std::string_view key,
                                          size_t changes, std::string& error) {
    SharedBoard board(changes);
    if (!board.ok()) {
        error = "no shared memory for the reader";
        return {};
    }
    SharedBoard::Header& header = board.header();
    ReaderProcess reader(board);
    if (!reader.start([&] { return followChanges<Store>(board, dir, key); })) {
        error = "fork failed";
        return {};
    }
    Store writer;
    if (!writer.open(dir, OpenOptions{.batch = 1, .multiProcess = true}) || !writer.put(key, 0) ||
        !writer.flush()) {
        error = writer.error();
        return {};
    }
    header.writerReady.store(1, std::memory_order_release);
    const auto readerOpened = [&] {
        return header.readerState.load(std::memory_order_acquire) != SharedBoard::kOpening;
    };
    if (!waitFor(readerOpened, kOpenTimeout) ||
        header.readerState.load(std::memory_order_acquire) != SharedBoard::kPolling) {
        error = std::string("reader: ") + header.readerError;
        return {};
    }
    std::vector<int64_t> samples;
    samples.reserve(changes);
    for (int32_t value = 1; static_cast<size_t>(value) <= changes; ++value) {
        const int64_t start = steadyNanos();
        if (!writer.put(key, value) || !writer.flush()) {
            error = writer.error();
            return {};
        }
        if (!waitFor([&] { return header.seen.load(std::memory_order_acquire) >= value; },
                     kChangeTimeout)) {
            error = "the reader did not see change " + std::to_string(value) + " within 5 s";
            return {};
        }
        samples.push_back(board.seenAt(static_cast<size_t>(value)) - start);
    }
    return samples;
}

}  // namespace qan::bench::kv
