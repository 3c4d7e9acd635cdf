#pragma once
// A reader in another process: a board in shared memory that the writer (this process) and a
// child forked from it both see, the child itself, and the waits between them.
//
//   SharedBoard board(changes);
//   ReaderProcess reader(board);
//   reader.start([&] { ...; return 0; });   // runs in the child, which then _exits
//   ...                                     // ~ReaderProcess stops the child and reaps it

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace qan::bench::kv {

// Nanoseconds of CLOCK_MONOTONIC, which both processes share.
int64_t steadyNanos();

// Spins until `condition` holds or `timeout` passes; true when it held.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

class SharedBoard {
  public:
    enum ReaderState : int32_t { kOpening = 0, kPolling = 1, kFailed = 2 };

    struct Header {
        std::atomic<int32_t> writerReady{0};
        std::atomic<int32_t> readerState{kOpening};
        std::atomic<int32_t> stop{0};
        // Last value the reader saw; seenAt(value) is written before it is published here.
        std::atomic<int32_t> seen{0};
        char readerError[256] = {};
    };

    // Room for the times of values 1..changes.
    explicit SharedBoard(size_t changes);
    ~SharedBoard();
    SharedBoard(const SharedBoard&) = delete;
    SharedBoard& operator=(const SharedBoard&) = delete;

    bool ok() const { return header_ != nullptr; }
    Header& header() { return *header_; }
    size_t changes() const { return changes_; }
    // Steady-clock nanoseconds at which the reader first read `value` (1..changes).
    int64_t& seenAt(size_t value) { return seenAt_[value]; }

    // Child side: records that the reader read `value`, once per value.
    void publishSeen(int32_t value);
    // Child side: the reader cannot go on.
    void readerFailed(const std::string& message);

  private:
    size_t changes_;
    size_t bytes_ = 0;
    Header* header_ = nullptr;
    int64_t* seenAt_ = nullptr;
};

class ReaderProcess {
  public:
    explicit ReaderProcess(SharedBoard& board) : board_(board) {}
    // Sets the board's stop flag and reaps the child; kills it when it does not stop in time.
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    // Forks; the child runs `body` and ends with _exit(body()), never returning here.
    bool start(const std::function<int()>& body);

  private:
    SharedBoard& board_;
    pid_t pid_ = -1;
};

}  // namespace qan::bench::kv
