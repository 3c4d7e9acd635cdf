#include "kv/reader_process.h"

#include <cstdio>
#include <new>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace qan::bench::kv {

namespace {

constexpr std::chrono::milliseconds kStopTimeout{5000};

}  // namespace

int64_t steadyNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const int64_t deadline =
        steadyNanos() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    while (!condition()) {
        if (steadyNanos() > deadline) {
            return condition();
        }
    }
    return true;
}

SharedBoard::SharedBoard(size_t changes) : changes_(changes) {
    bytes_ = sizeof(Header) + (changes + 1) * sizeof(int64_t);
    void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    header_ = new (memory) Header();
    seenAt_ = reinterpret_cast<int64_t*>(static_cast<char*>(memory) + sizeof(Header));
}

SharedBoard::~SharedBoard() {
    if (header_ != nullptr) {
        header_->~Header();
        munmap(header_, bytes_);
    }
}

void SharedBoard::publishSeen(int32_t value) {
    if (value < 1 || static_cast<size_t>(value) > changes_ ||
        value <= header_->seen.load(std::memory_order_relaxed)) {
        return;
    }
    seenAt_[value] = steadyNanos();
    header_->seen.store(value, std::memory_order_release);
}

void SharedBoard::readerFailed(const std::string& message) {
    std::snprintf(header_->readerError, sizeof header_->readerError, "%s", message.c_str());
    header_->readerState.store(kFailed, std::memory_order_release);
}

bool ReaderProcess::start(const std::function<int()>& body) {
    pid_ = fork();
    if (pid_ == 0) {
        // No destructors, atexit handlers or stdio flushes of the parent's state.
        _exit(body());
    }
    return pid_ > 0;
}

ReaderProcess::~ReaderProcess() {
    if (pid_ <= 0) {
        return;
    }
    board_.header().stop.store(1, std::memory_order_release);
    int status = 0;
    const int64_t deadline = steadyNanos() + std::chrono::nanoseconds(kStopTimeout).count();
    bool stopped = false;
    while (!(stopped = waitpid(pid_, &status, WNOHANG) == pid_) && steadyNanos() < deadline) {
        usleep(1000);
    }
    if (!stopped) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

}  // namespace qan::bench::kv
