// A writer process is killed at random moments while it sets values; after each kill every value
// whose set had returned must read back. Value sizes are chosen so that the writer compacts,
// grows and (through trim) shrinks its store every few dozen sets. The bytes of a rewrite move
// in microseconds, next to milliseconds of flushing, and a kill that arrives during a system
// call takes effect only when the call returns; so every other kill waits for a rewrite's
// journal to be written and strikes within a few microseconds. How many kills find a rewrite
// unfinished depends on the machine's load; the figures line reports it.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "StoreFixture.h"
#include "tessel/StorePath.h"
#include "tessel/TesselLog.h"

namespace tessel::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStoreId = "killed";
constexpr const char* kCryptKey = "kill-loop-key";
constexpr int kKills = 100;
constexpr int kMaxDelayMicros = 2500;
constexpr int kMaxStrikeMicros = 20;
constexpr uint32_t kExpireSeconds = 3600;
// The writer shrinks its store now and then, so that later sets have to grow it again.
constexpr uint64_t kTrimEvery = 61;

struct KillCase {
    const char* name;
    TesselMode mode;
    bool encrypted;
    bool expiring;
    uint64_t keys;  // one key: a single-process store then starts a full region afresh
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

std::string keyOf(uint64_t n, const KillCase& c) { return "key" + std::to_string(n % c.keys); }

// Different for every n, between 1 and 60000 bytes long.
std::string valueOf(uint64_t n) {
    const size_t size = 1 + (n * 2654435761U) % 60000;
    std::string value = std::to_string(n) + ":";
    value.resize(std::max(size, value.size()), static_cast<char>('a' + n % 26));
    return value;
}

std::unique_ptr<Tessel> openStore(const KillCase& c, const std::string& root) {
    return std::make_unique<Tessel>(kStoreId, c.mode, c.encrypted ? kCryptKey : "", root);
}

// The child: sets values from `first` on and reports each one whose set returned, until killed.
[[noreturn]] void writeUntilKilled(const KillCase& c, const std::string& root, uint64_t first,
                                   int reportFd) {
    setCurrentLogLevel(TesselLogNone);
    auto kv = openStore(c, root);
    if (c.expiring && !kv->enableAutoKeyExpire(0)) {
        ::_exit(2);
    }
    for (uint64_t n = first;; ++n) {
        const std::string value = valueOf(n);
        const bool ok =
            c.expiring ? kv->set(value, keyOf(n, c), kExpireSeconds) : kv->set(value, keyOf(n, c));
        if (!ok) {
            ::_exit(3);
        }
        if (::write(reportFd, &n, sizeof(n)) != static_cast<ssize_t>(sizeof(n))) {
            ::_exit(4);
        }
        if (n % kTrimEvery == 0) {
            kv->trim();
        }
    }
}

void spinFor(std::chrono::microseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Until the writer closes a rewrite's journal, or `until` passes; true in the first case. The
// kill then lands while the rewrite moves bytes or records them.
bool awaitJournal(const std::string& dir, std::chrono::steady_clock::time_point until) {
    const std::string journalName = journalPathWithPath(kStoreId);
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0 || ::inotify_add_watch(fd, dir.c_str(), IN_CLOSE_WRITE) < 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        std::this_thread::sleep_until(until);
        return false;
    }
    alignas(inotify_event) char buffer[4096];
    bool closed = false;
    for (auto now = std::chrono::steady_clock::now(); !closed && now < until;
         now = std::chrono::steady_clock::now()) {
        pollfd ready{fd, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        const ssize_t length = ::read(fd, buffer, sizeof(buffer));
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            closed = closed || (event->len > 0 && journalName == event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return closed;
}

// Counts the rewrites that a load finds unfinished and undoes; shows errors as they come.
std::atomic<int> g_undone{0};

void watchLog(TesselLogLevel level, const char* file, int line, const char* function,
              const std::string& message) {
    if (message.find("unfinished rewrite") != std::string::npos) {
        ++g_undone;
    } else if (level >= TesselLogError) {
        writeLogToStderr(level, file, line, function, message);
    }
}

std::vector<uint64_t> readReports(int fd) {
    std::vector<uint64_t> reports;
    uint64_t n = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &n, sizeof(n));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != static_cast<ssize_t>(sizeof(n))) {
            return reports;
        }
        reports.push_back(n);
    }
}

struct Figures {
    int kills = 0;
    int undone = 0;  // kills that left a rewrite unfinished, undone by the next load
    uint64_t confirmed = 0;
    uint64_t checked = 0;
    uint64_t lost = 0;
};

class StoreKillLoopTest : public StoreTest, public ::testing::WithParamInterface<KillCase> {
  protected:
    void TearDown() override {
        setCurrentLogHandler(nullptr);
        setCurrentLogLevel(TesselLogInfo);
    }
};

TEST_P(StoreKillLoopTest, EveryConfirmedSetSurvivesTheWritersDeath) {
    const KillCase& c = GetParam();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, kMaxDelayMicros);
    std::uniform_int_distribution<int> strikeMicros(0, kMaxStrikeMicros);
    g_undone = 0;
    setCurrentLogLevel(TesselLogWarning);
    setCurrentLogHandler(watchLog);
    std::unique_ptr<Tessel> watcher = openStore(c, root());  // makes the files
    const uint32_t sequenceBefore = sequence(kStoreId);
    // A multi-process store is read through this instance across the kills: it must notice each
    // death by itself. A single-process store has one instance at a time.
    if ((c.mode & TesselMultiProcess) == 0) {
        watcher.reset();
    }

    std::map<std::string, std::string> expected;
    Figures f;
    uint64_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (; f.kills < kKills; ++f.kills) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the kill loop ran over a minute; stopped after " << f.kills << " kills";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeUntilKilled(c, root(), next, fds[1]);
        }
        ::close(fds[1]);
        const auto delay = std::chrono::microseconds(delayMicros(random));
        if (f.kills % 2 == 0) {
            std::this_thread::sleep_for(delay);
        } else if (awaitJournal(root(), std::chrono::steady_clock::now() + delay)) {
            spinFor(std::chrono::microseconds(strikeMicros(random)));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with exit code "
                                         << WEXITSTATUS(status) << " after " << f.kills << " kills";
        const std::vector<uint64_t> confirmed = readReports(fds[0]);
        ::close(fds[0]);
        f.confirmed += confirmed.size();
        for (uint64_t n : confirmed) {
            expected[keyOf(n, c)] = valueOf(n);
        }
        // The set after the last report may have happened: either value is then right.
        const uint64_t inFlight = confirmed.empty() ? next : confirmed.back() + 1;
        next = inFlight + 1;

        std::unique_ptr<Tessel> reader = watcher ? nullptr : openStore(c, root());
        Tessel& kv = watcher ? *watcher : *reader;
        std::string actual;
        if (!expected.count(keyOf(inFlight, c)) && kv.getString(keyOf(inFlight, c), actual)) {
            expected[keyOf(inFlight, c)] = actual;
        }
        for (auto& [key, value] : expected) {
            actual.clear();
            kv.getString(key, actual);
            ++f.checked;
            if (key == keyOf(inFlight, c) && actual == valueOf(inFlight)) {
                value = actual;
            } else if (actual != value) {
                ++f.lost;
                ADD_FAILURE() << "kill " << f.kills << ": " << key << " reads "
                              << actual.substr(0, actual.find(':')) << " (" << actual.size()
                              << " bytes), its last confirmed set wrote "
                              << value.substr(0, value.find(':'));
            }
        }
        f.undone = g_undone;
    }
    std::printf(
        "[ figures  ] %s: %d kills, %d left a rewrite to undo, %llu sets confirmed, %llu "
        "values checked, %llu lost\n",
        c.name, f.kills, f.undone, static_cast<unsigned long long>(f.confirmed),
        static_cast<unsigned long long>(f.checked), static_cast<unsigned long long>(f.lost));
    RecordProperty("kills", f.kills);
    RecordProperty("undone", f.undone);
    RecordProperty("checked", static_cast<int>(f.checked));
    RecordProperty("lost", static_cast<int>(f.lost));
    EXPECT_EQ(f.lost, 0U);
    EXPECT_NE(sequence(kStoreId), sequenceBefore) << "the writers never compacted their store";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreKillLoopTest,
    ::testing::Values(KillCase{"Plain", TesselSingleProcess, false, false, 12},
                      KillCase{"PlainOneKey", TesselSingleProcess, false, false, 1},
                      KillCase{"Encrypted", TesselSingleProcess, true, false, 12},
                      KillCase{"Expiring", TesselSingleProcess, false, true, 12},
                      KillCase{"MultiProcess", TesselMultiProcess, false, false, 12},
                      KillCase{"MultiProcessEncrypted", TesselMultiProcess, true, false, 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel::testing
