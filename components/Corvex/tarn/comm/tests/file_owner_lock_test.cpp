#include "tarn/comm/file_owner_lock.h"

#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChildReadyMs = 20000;

TEST(FileOwnerLock, OneOwnerAtATimeWithinTheProcess) {
    qan::testsupport::TestRoot root;
    const std::string path = (root.path() / "region").string();

    FileOwnerLock owner;
    ASSERT_EQ(FileOwnerLock::kTaken, owner.TryTake(path));
    EXPECT_TRUE(owner.Held());
    EXPECT_EQ(0u, fs::file_size(path)) << "a missing file is created empty";
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(path).permissions() & fs::perms::all);

    FileOwnerLock second;
    EXPECT_EQ(FileOwnerLock::kHeldElsewhere, second.TryTake(path));
    EXPECT_FALSE(second.Held());

    owner.Release();
    EXPECT_FALSE(owner.Held());
    EXPECT_EQ(FileOwnerLock::kTaken, second.TryTake(path));
}

TEST(FileOwnerLock, LockOfAProcessThatDiedIsFree) {
    qan::testsupport::TestRoot root;
    const std::string path = (root.path() / "region").string();
    int ready[2];
    ASSERT_EQ(0, pipe(ready));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileOwnerLock owner;
        char taken = owner.TryTake(path) == FileOwnerLock::kTaken ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1) _exit(1);
        pause();  // holds the lock until killed
        _exit(0);
    }
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char taken = 0;
    const bool answered = poll(&p, 1, kChildReadyMs) == 1 && read(ready[0], &taken, 1) == 1;
    close(ready[0]);

    FileOwnerLock lock;
    const FileOwnerLock::Result while_alive = lock.TryTake(path);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(answered) << "the child never took the lock";
    ASSERT_EQ('y', taken);
    EXPECT_EQ(FileOwnerLock::kHeldElsewhere, while_alive);
    EXPECT_EQ(FileOwnerLock::kTaken, lock.TryTake(path));
}

TEST(FileOwnerLock, UnopenableFilesFail) {
    qan::testsupport::TestRoot root;
    for (const std::string& path :
         {std::string(), (root.path() / "missing/dir/region").string(), root.path().string()}) {
        FileOwnerLock lock;
        EXPECT_EQ(FileOwnerLock::kFailed, lock.TryTake(path)) << path;
        EXPECT_FALSE(lock.Held());
    }
}

}  // namespace
