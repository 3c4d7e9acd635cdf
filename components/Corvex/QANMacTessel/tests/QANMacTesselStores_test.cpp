#include <filesystem>
#include <optional>
#include <ostream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"
#include "tessel/libTessel/Tessel.h"

namespace fs = std::filesystem;

namespace {

void setBundleId(const std::string& id) {
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = id;
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
}

struct FolderCase {
    const char* name;
    std::string bundleId;
    std::optional<std::string> identifier;
    std::optional<std::string> destDictName;
    std::string expectedBelowDataHome;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class PrivateFolderTest : public FacadeStateTest,
                          public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PrivateFolderTest, PrivateStoreLivesInItsFolder) {
    const auto& c = GetParam();
    setBundleId(c.bundleId);
    QANMacTessel::setupIsRelease(true, c.identifier, c.destDictName);

    const fs::path expected = qan::paths::dataHome() / c.expectedBelowDataHome;
    EXPECT_EQ(fs::path(QANMacTessel::tesselBasePath()), expected);
    auto& store = QANMacTessel::sharedInstance();
    ASSERT_NE(store.tessel(), nullptr);
    EXPECT_FALSE(store.tessel()->isMultiProcess());
    ASSERT_TRUE(store.setString("v", std::string("k")));
    store.tessel()->sync();
    EXPECT_TRUE(fs::exists(expected / "tessel.default"));
    EXPECT_TRUE(fs::exists(expected / "tessel.default.crc"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PrivateFolderTest,
    ::testing::Values(
        FolderCase{"bare", "com.velmora.app", "", "", "com.velmora.app"},
        FolderCase{"none", "com.velmora.app", std::nullopt, std::nullopt, "com.velmora.app"},
        FolderCase{"full", "com.velmora.app", "main", "Qandor",
                   "Qandor/com.velmora.app/tessel_main"},
        FolderCase{"noBundle", "", "main", "", "QANAppNoBundleId/tessel_main"},
        FolderCase{"climbing", "com.velmora.app", "..", "../../etc", "com.velmora.app"},
        FolderCase{"slashed", "com.velmora.app", "a/b", "", "com.velmora.app"}),
    [](const auto& info) { return std::string(info.param.name); });

using PublicStore = FacadeStateTest;

TEST_F(PublicStore, IsOneMultiProcessStoreInTheSharedFolder) {
    QANMacTessel::setupIsRelease(false, "x", "");
    auto& first = QANMacTessel::publicTessel();
    EXPECT_EQ(&first, &QANMacTessel::publicTessel());
    EXPECT_NE(&first, &QANMacTessel::sharedInstance());
    ASSERT_NE(first.tessel(), nullptr);
    EXPECT_TRUE(first.tessel()->isMultiProcess());
    EXPECT_EQ(first.tessel()->mmapID(), "com.velmora.qanmac.publicTessel");

    const fs::path folder = qan::paths::dataHome() / "com.velmora.qanmac" / "publicTessel";
    EXPECT_EQ(fs::path(QANMacTessel::publicTesselPath()), folder);
    ASSERT_TRUE(first.setInt64(9, std::string("k")));
    EXPECT_TRUE(fs::exists(folder / "tessel" / "com.velmora.qanmac.publicTessel"));
    // The library's process-wide group folder is left for other components.
    EXPECT_EQ(Tessel::tesselGroupPath(), std::nullopt);
}

using PrivateStore = FacadeStateTest;

TEST_F(PrivateStore, SecondSetUpDoesNotMoveAnOpenStore) {
    setBundleId("com.velmora.app");
    QANMacTessel::setupIsRelease(true, "first", "");
    ASSERT_TRUE(QANMacTessel::sharedInstance().setInt32(1, std::string("k")));
    QANMacTessel::setupIsRelease(true, "second", "");
    EXPECT_EQ(QANMacTessel::sharedInstance().getInt32ForKey(std::string("k")), 1);
    EXPECT_EQ(Tessel::tesselBasePath(),
              (qan::paths::dataHome() / "com.velmora.app" / "tessel_first").string());
}

using SetUpGateDeathTest = FacadeStateTest;

TEST_F(SetUpGateDeathTest, AskingForAStoreBeforeSetUpEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(QANMacTessel::sharedInstance(),
                 "\\[QANMacTessel\\]\\[FATAL\\] Tessel未初始化配置");
    EXPECT_DEATH(QANMacTessel::publicTessel(),
                 "\\[QANMacTessel-publicTessel\\]\\[FATAL\\] Tessel未初始化配置");
}

// One-way signals between a parent and a forked child over a pipe.
class Signal {
  public:
    Signal() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Signal() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    bool valid() const { return fds_[0] >= 0; }
    void raise() { (void)!::write(fds_[1], "x", 1); }
    bool await() {
        char c = 0;
        return ::read(fds_[0], &c, 1) == 1;
    }

  private:
    int fds_[2];
};

// Kills and reaps a child that is still there when the test ends, also on failure.
struct ChildGuard {
    pid_t pid = -1;
    ~ChildGuard() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::optional<int> exitCode() {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
};

TEST_F(PublicStore, TwoProcessesSeeEachOthersWrites) {
    Signal childWrote, parentWrote;
    ASSERT_TRUE(childWrote.valid() && parentWrote.valid());
    ChildGuard child;
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        // A different program of the product: its own private store, the same public one.
        qan::lifecycle::ProcessIdentity identity;
        identity.bundleIdentifier = "com.velmora.other";
        bool ok = qan::lifecycle::ProcessIdentity::set(identity);
        QANMacTessel::setupIsRelease(true, "", "");
        auto& shared = QANMacTessel::publicTessel();
        ok = shared.setString("from-child", std::string("shared")) && ok;
        childWrote.raise();
        ok = parentWrote.await() && ok;
        ok = shared.getStringForKey(std::string("shared")) == "from-parent" && ok;
        ok = shared.setString("child-last", std::string("shared")) && ok;
        ::_exit(ok ? 0 : 1);
    }
    setBundleId("com.velmora.app");
    QANMacTessel::setupIsRelease(true, "", "");
    auto& shared = QANMacTessel::publicTessel();
    ASSERT_TRUE(childWrote.await());
    EXPECT_EQ(shared.getStringForKey(std::string("shared")), "from-child");
    ASSERT_TRUE(shared.setString("from-parent", std::string("shared")));
    parentWrote.raise();
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(shared.getStringForKey(std::string("shared")), "child-last");
}

}  // namespace
