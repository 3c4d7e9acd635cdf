#include "Servalo/ServerSocket.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

namespace servalo {
namespace {

namespace fs = std::filesystem;

// A listening socket at `path`, or (with listen false) a bound socket file nobody serves.
int bindAt(const std::string& path, bool listen) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    if (!listen) {
        ::close(fd);
        return -1;
    }
    EXPECT_EQ(::listen(fd, 1), 0);
    return fd;
}

enum class AtPath { Nothing, LiveService, StaleSocket, PlainFile, LinkToStaleSocket };

struct Case {
    const char* name;
    AtPath before;
    ServerSocketOutcome outcome;
    bool pathStillOriginal;  // what was there is left untouched

    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ServerSocketCases : public ::testing::TestWithParam<Case> {};

TEST_P(ServerSocketCases, RemovesOnlyOurOwnDeadSocket) {
    const Case& c = GetParam();
    qan::testsupport::TestRoot root;
    const std::string path = qan::paths::socketPath("qanMac.test.socket").path().string();
    int live = -1;
    switch (c.before) {
        case AtPath::Nothing:
            break;
        case AtPath::LiveService:
            live = bindAt(path, true);
            break;
        case AtPath::StaleSocket:
            bindAt(path, false);
            break;
        case AtPath::PlainFile:
            std::ofstream(path) << "not a socket";
            break;
        case AtPath::LinkToStaleSocket:
            bindAt(path + ".real", false);
            fs::create_symlink(path + ".real", path);
            break;
    }
    struct stat before {};
    ::lstat(path.c_str(), &before);

    ServerSocket opened = openServerSocket(path);
    EXPECT_EQ(opened.outcome, c.outcome);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    if (c.pathStillOriginal) {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    if (opened.outcome == ServerSocketOutcome::Listening) {
        EXPECT_TRUE(S_ISSOCK(after.st_mode));
        EXPECT_EQ(after.st_mode & 0777, 0600u);
        ::close(opened.fd);
    }
    if (live >= 0) ::close(live);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ServerSocketCases,
    ::testing::Values(
        Case{"Nothing", AtPath::Nothing, ServerSocketOutcome::Listening, false},
        Case{"LiveService", AtPath::LiveService, ServerSocketOutcome::AlreadyRunning, true},
        Case{"StaleSocket", AtPath::StaleSocket, ServerSocketOutcome::Listening, false},
        Case{"PlainFile", AtPath::PlainFile, ServerSocketOutcome::Failed, true},
        Case{"LinkToStaleSocket", AtPath::LinkToStaleSocket, ServerSocketOutcome::Failed, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servalo
