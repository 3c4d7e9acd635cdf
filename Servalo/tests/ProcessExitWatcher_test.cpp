#include "Servalo/ProcessExitWatcher.h"

#include <atomic>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Servalo/IoLoop.h"

namespace servalo {
namespace {

bool waitFor(const std::atomic<int>& value, int expected) {
    for (int i = 0; i < 2000 && value.load() != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a bound, not a timing check
    }
    return value.load() == expected;
}

TEST(ProcessExitWatcher, ReportsAnExitOnceAndAGonePidAtOnce) {
    IoLoop loop;
    loop.start();
    ProcessExitWatcher watcher(loop);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        ::close(gate[1]);
        [[maybe_unused]] ssize_t r = ::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    std::atomic<int> ended{0};
    watcher.watch(child, [&](pid_t pid) { ended += pid == child ? 1 : 100; });
    watcher.watch(child, [&](pid_t) { ended += 100; });  // the first callback is kept
    EXPECT_TRUE(watcher.isWatching(child));
    EXPECT_EQ(ended.load(), 0);
    ::close(gate[1]);
    EXPECT_TRUE(waitFor(ended, 1));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    std::atomic<int> gone{0};
    watcher.watch(child, [&](pid_t) { ++gone; });  // reaped: no such process any more
    EXPECT_TRUE(waitFor(gone, 1));
    loop.sync([] {});
    EXPECT_EQ(ended.load(), 1);
}

}  // namespace
}  // namespace servalo
