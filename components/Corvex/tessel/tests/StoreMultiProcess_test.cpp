#include <functional>
#include <map>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StoreFixture.h"
#include "tessel/FileUtil.h"

namespace tessel::testing {
namespace {

// A forked process running `body`; its exit code is the body's answer. Killed and reaped when
// the test ends early.
class ChildProcess {
  public:
    explicit ChildProcess(const std::function<bool()>& body) {
        m_pid = fork();
        if (m_pid == 0) {
            bool ok = false;
            try {
                ok = body();
            } catch (...) {
            }
            _exit(ok ? 0 : 1);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // True when the child ran to the end and its body succeeded.
    bool succeeded() {
        int status = 0;
        const bool waited = m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t m_pid = -1;
};

std::vector<std::string> g_changedStores;

void recordChange(const std::string& mmapID) { g_changedStores.push_back(mmapID); }

class StoreMultiProcessTest : public StoreTest {
  protected:
    void TearDown() override {
        Tessel::unRegisterContentChangeHandler();
        g_changedStores.clear();
    }

    std::unique_ptr<Tessel> openShared(const std::string& cryptKey = {}) {
        return open("shared", TesselMultiProcess, cryptKey);
    }
};

TEST_F(StoreMultiProcessTest, AppendsOfAnotherProcessAreSeenAtTheNextAccess) {
    const std::string large(600, 'L');
    for (const std::string cryptKey : {"", "secret"}) {
        for (const bool readOnly : {false, true}) {
            const std::string id = std::string(readOnly ? "reader" : "writer") + cryptKey;
            SCOPED_TRACE(id);
            g_changedStores.clear();
            auto writer = open(id, TesselMultiProcess, cryptKey);
            ASSERT_TRUE(put(*writer, "mine", "m"));
            const TesselMode mode =
                readOnly ? static_cast<TesselMode>(TesselMultiProcess | TesselReadOnly)
                         : TesselMultiProcess;
            auto kv = open(id, mode, cryptKey);
            ASSERT_EQ(get(*kv, "mine"), "m");
            Tessel::registerContentChangeHandler(recordChange);

            ChildProcess child([&] {
                auto other = open(id, TesselMultiProcess, cryptKey);
                return put(*other, "theirs", "t") && put(*other, "mine", "changed") &&
                       put(*other, "large", large);
            });
            ASSERT_TRUE(child.succeeded());

            EXPECT_EQ(get(*kv, "theirs"), "t");
            EXPECT_EQ(get(*kv, "mine"), "changed");
            EXPECT_EQ(get(*kv, "large"), large);
            EXPECT_EQ(g_changedStores, std::vector<std::string>{id});
            Tessel::unRegisterContentChangeHandler();
        }
    }
}

// The typed getters take the read locks once and read from the mapping; each must still see a
// change another process made since the last access, in each kind of store.
TEST_F(StoreMultiProcessTest, TypedReadsSeeAnotherProcessesChangeAtTheNextAccess) {
    struct Case {
        const char* name;
        std::string cryptKey;
        bool expiring;
    };
    const Case cases[] = {
        {"plain", "", false},
        {"encrypted", "secret", false},
        {"expiring", "", true},
    };
    const std::string large(400, 'L');  // kept by offset in an encrypted store
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kv = open(c.name, TesselMultiProcess, c.cryptKey);
        if (c.expiring) {
            ASSERT_TRUE(kv->enableAutoKeyExpire(3600));
        }
        ASSERT_TRUE(kv->set(int32_t{1}, "number"));
        ASSERT_TRUE(kv->set(std::string("old"), "text"));
        ASSERT_TRUE(kv->set(int32_t{5}, "gone"));
        ASSERT_EQ(kv->getInt32("number"), 1);

        ChildProcess child([&] {
            auto other = open(c.name, TesselMultiProcess, c.cryptKey);
            return other->set(int64_t{-2}, "number") && other->set(large, "text") &&
                   other->removeValueForKey("gone") && other->set(2.5, "added");
        });
        ASSERT_TRUE(child.succeeded());

        EXPECT_EQ(kv->getInt64("number"), -2);
        std::string text;
        EXPECT_TRUE(kv->getString("text", text));
        EXPECT_EQ(text, large);
        EXPECT_EQ(kv->getValueSize("text", true), large.size());
        EXPECT_FALSE(kv->containsKey("gone"));
        bool found = true;
        EXPECT_EQ(kv->getInt32("gone", -1, &found), -1);
        EXPECT_FALSE(found);
        EXPECT_EQ(kv->getDouble("added"), 2.5);
    }
}

struct RewriteCase {
    const char* name;
    std::function<bool(Tessel&)> act;
    std::string readKey;
    std::map<std::string, std::string> expected;
};

class RewriteTest : public StoreMultiProcessTest,
                    public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTest, RewritesOfAnotherProcessAreReloaded) {
    const RewriteCase& c = GetParam();
    auto kv = openShared();
    ASSERT_TRUE(put(*kv, "a", "1"));
    ASSERT_TRUE(put(*kv, "huge", std::string(30000, 'h')));
    ASSERT_TRUE(kv->removeValueForKey("huge"));
    ASSERT_EQ(get(*kv, "a"), "1");

    ChildProcess child([&] {
        auto other = openShared();
        return c.act(*other);
    });
    ASSERT_TRUE(child.succeeded());

    if (!c.readKey.empty()) {
        kv->checkReSetCryptKey(&c.readKey);
    }
    for (const auto& [key, value] : c.expected) {
        EXPECT_EQ(get(*kv, key), value) << key;
    }
    // Writing after the other process's rewrite lands in the file it left behind.
    ASSERT_TRUE(put(*kv, "after", std::string(5000, 'x')));
    kv.reset();
    auto reopened = open("shared", TesselMultiProcess, c.readKey);
    EXPECT_EQ(get(*reopened, "after"), std::string(5000, 'x'));
    for (const auto& [key, value] : c.expected) {
        EXPECT_EQ(get(*reopened, key), value) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, RewriteTest,
    ::testing::Values(
        RewriteCase{"GrowingCompaction",
                    [](Tessel& kv) { return put(kv, "big", std::string(100000, 'b')); },
                    "",
                    {{"a", "1"}, {"big", std::string(100000, 'b')}}},
        RewriteCase{
            "RemovingSeveral",
            [](Tessel& kv) {
                return put(kv, "b", "2") && kv.removeValuesForKeys({"a", "b"}) && put(kv, "c", "3");
            },
            "",
            {{"a", ""}, {"b", ""}, {"c", "3"}}},
        RewriteCase{"ClearAll",
                    [](Tessel& kv) {
                        kv.clearAll();
                        return put(kv, "b", "2");
                    },
                    "",
                    {{"a", ""}, {"b", "2"}}},
        RewriteCase{"Trim",
                    [](Tessel& kv) {
                        kv.trim();
                        return put(kv, "b", "2");
                    },
                    "",
                    {{"a", "1"}, {"b", "2"}}},
        RewriteCase{
            "ReKey", [](Tessel& kv) { return kv.reKey("secret"); }, "secret", {{"a", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two instances map the store as two processes would. A trim right after a compaction shrinks
// the file without compacting again; the other instance must not write through its old, longer
// mapping past the new end of the file.
TEST_F(StoreMultiProcessTest, TrimAfterACompactionMakesOthersMapAgain) {
    auto trimmer = openShared();
    auto writer = openShared();
    ASSERT_TRUE(put(*trimmer, "keep", "v"));
    ASSERT_TRUE(put(*trimmer, "huge", std::string(40000, 'h')));
    ASSERT_TRUE(trimmer->removeValuesForKeys({"huge", "absent"}));
    ASSERT_EQ(get(*writer, "keep"), "v");
    ASSERT_GT(writer->totalSize(), DEFAULT_MMAP_SIZE);

    trimmer->trim();
    ASSERT_EQ(readFile(dataPath("shared")).size(), DEFAULT_MMAP_SIZE);

    ASSERT_TRUE(put(*writer, "large", std::string(20000, 'l')));
    EXPECT_EQ(get(*trimmer, "large"), std::string(20000, 'l'));
    EXPECT_EQ(get(*trimmer, "keep"), "v");
}

// The three writers also create the store together: none of its files exists before they start.
TEST_F(StoreMultiProcessTest, ConcurrentCreatorsAndWritersKeepEveryValue) {
    const int kKeys = 150;
    // Every writer blocks on the pipe until the parent closes it, so all three open at once.
    int startGate[2];
    ASSERT_EQ(pipe(startGate), 0);
    auto writeAll = [&](const std::string& prefix) {
        close(startGate[1]);
        char none = 0;
        if (read(startGate[0], &none, 1) != 0) {
            return false;
        }
        auto kv = openShared();
        for (int i = 0; i < kKeys; ++i) {
            if (!put(*kv, prefix + std::to_string(i), prefix + std::string(100, 'v'))) {
                return false;
            }
        }
        return true;
    };
    ASSERT_FALSE(isFileExist(dataPath("shared")) || isFileExist(metaPath("shared")));
    {
        ChildProcess first([&] { return writeAll("x"); });
        ChildProcess second([&] { return writeAll("y"); });
        EXPECT_TRUE(writeAll("z"));  // closes the gate for all three
        close(startGate[0]);
        ASSERT_TRUE(first.succeeded());
        ASSERT_TRUE(second.succeeded());
    }
    auto kv = openShared();
    for (const std::string prefix : {"x", "y", "z"}) {
        for (int i = 0; i < kKeys; ++i) {
            ASSERT_EQ(get(*kv, prefix + std::to_string(i)), prefix + std::string(100, 'v'))
                << prefix << i;
        }
    }
}

}  // namespace
}  // namespace tessel::testing
