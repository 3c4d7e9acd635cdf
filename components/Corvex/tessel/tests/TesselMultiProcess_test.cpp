#include <atomic>
#include <cerrno>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TesselApiFixture.h"
#include "tessel/libTessel/Tessel.h"

namespace {

constexpr int kChildren = 3;
constexpr int kWritesEach = 200;
constexpr int kManyWrites = 2000;

// Child processes that are killed and reaped when the test ends, also on failure.
class Children {
  public:
    ~Children() {
        for (pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void add(pid_t pid) { m_pids.push_back(pid); }
    // True when every child exited with status 0.
    bool waitAll() {
        bool ok = true;
        for (pid_t pid : m_pids) {
            int status = 0;
            ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0 && ok;
        }
        m_pids.clear();
        return ok;
    }

  private:
    std::vector<pid_t> m_pids;
};

// Children forked before the gate opens wait at it; the parent opens it for all at once.
class StartGate {
  public:
    StartGate() {
        if (::pipe(m_fds) != 0) {
            m_fds[0] = m_fds[1] = -1;
        }
    }
    ~StartGate() {
        closeEnd(0);
        closeEnd(1);
    }
    bool valid() const { return m_fds[0] >= 0; }
    // In a child: returns once the parent has opened the gate (or has gone).
    void wait() {
        closeEnd(1);
        char byte = 0;
        while (::read(m_fds[0], &byte, 1) < 0 && errno == EINTR) {
        }
        closeEnd(0);
    }
    void open() {
        closeEnd(0);
        closeEnd(1);
    }

  private:
    void closeEnd(int end) {
        if (m_fds[end] >= 0) {
            ::close(m_fds[end]);
            m_fds[end] = -1;
        }
    }
    int m_fds[2];
};

// Counts the other processes' changes the store reports.
class ChangeCounter : public TesselHandler {
  public:
    unsigned answeredMessages() const override { return ContentChange; }
    void onTesselContentChange(const std::string& mmapID) override {
        if (mmapID == "shared") {
            ++m_changes;
        }
    }
    int changes() const { return m_changes.load(); }

  private:
    std::atomic<int> m_changes{0};
};

std::string keyOf(const std::string& writer, int i) { return writer + "-" + std::to_string(i); }

// Runs in a child: its own instance of the shared store, writes, and checks what it wrote.
[[noreturn]] void writeFromChild(const std::string& root, int child, int writes = kWritesEach) {
    auto kv = Tessel::tesselWithID("shared", tessel::Bytes{}, root, TesselMultiProcess);
    bool ok = kv != nullptr;
    const std::string writer = "child" + std::to_string(child);
    for (int i = 0; ok && i < writes; ++i) {
        ok = kv->setInt32(i, keyOf(writer, i));
    }
    for (int i = 0; ok && i < writes; ++i) {
        ok = kv->getInt32ForKey(keyOf(writer, i), -1) == i;
    }
    ::_exit(ok ? 0 : 1);
}

using TesselMultiProcessTest = tessel::testing::TesselLibraryTest;

TEST_F(TesselMultiProcessTest, WritersInSeveralProcessesSeeEachOthersKeys) {
    Tessel::initializeTessel(dir("base"));
    const std::string root = dir("group");
    auto counter = std::make_shared<ChangeCounter>();
    Tessel::registerHandler(counter);

    StartGate gate;
    ASSERT_TRUE(gate.valid());
    Children children;
    // Children are forked before this process opens the store, so that none shares its
    // descriptors (and with them its file locks).
    for (int child = 0; child < kChildren; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            gate.wait();
            writeFromChild(root, child);
        }
        children.add(pid);
    }

    auto kv = Tessel::tesselWithID("shared", tessel::Bytes{}, root, TesselMultiProcess);
    ASSERT_NE(kv, nullptr);
    EXPECT_TRUE(kv->isMultiProcess());
    EXPECT_EQ(kv->count(), 0u);
    gate.open();
    for (int i = 0; i < kWritesEach; ++i) {
        ASSERT_TRUE(kv->setInt32(i, keyOf("parent", i)));
    }
    ASSERT_TRUE(children.waitAll());

    for (int child = 0; child < kChildren; ++child) {
        const std::string writer = "child" + std::to_string(child);
        for (int i = 0; i < kWritesEach; ++i) {
            ASSERT_EQ(kv->getInt32ForKey(keyOf(writer, i), -1), i) << keyOf(writer, i);
        }
    }
    for (int i = 0; i < kWritesEach; ++i) {
        ASSERT_EQ(kv->getInt32ForKey(keyOf("parent", i), -1), i);
    }
    EXPECT_EQ(kv->count(), static_cast<size_t>((kChildren + 1) * kWritesEach));
    EXPECT_GT(counter->changes(), 0);
    Tessel::unregiserHandler();
}

// The instance here maps the files before the other process grows them and reads only after.
TEST_F(TesselMultiProcessTest, AnInstanceOpenedBeforeAnotherProcessGrewTheFileSeesAllKeys) {
    Tessel::initializeTessel(dir("base"));
    const std::string root = dir("group");

    StartGate gate;
    ASSERT_TRUE(gate.valid());
    Children children;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        gate.wait();
        // Enough to grow the data file several times.
        writeFromChild(root, 0, kManyWrites);
    }
    children.add(pid);

    auto kv = Tessel::tesselWithID("shared", tessel::Bytes{}, root, TesselMultiProcess);
    ASSERT_NE(kv, nullptr);
    gate.open();
    ASSERT_TRUE(children.waitAll());

    for (int i = 0; i < kManyWrites; ++i) {
        ASSERT_EQ(kv->getInt32ForKey(keyOf("child0", i), -1), i) << keyOf("child0", i);
    }
}

}  // namespace
