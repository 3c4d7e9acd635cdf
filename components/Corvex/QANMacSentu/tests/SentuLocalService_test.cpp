#include "QANMacSentu/SentuLocalService.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::regex kShort("[0-9a-f]{16}");
const std::regex kLong("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

struct Started {
    explicit Started(bool main = true, fs::path folder = SentuLocalService::defaultFolder())
        : service(std::move(folder)) {
        service.setMainInstance(main);
        service.setDebugMode(true);
        service.setLogCallback([this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
        service.start();
    }
    SentuLocalService service;
    std::mutex mutex;
    std::vector<std::string> lines;
};

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(SentuLocalService, MakesOnePrivateIdentityThatEveryInstanceAnswers) {
    qan::testsupport::TestRoot root;
    Started first;
    const SentuContent ids = first.service.fetchSync();
    EXPECT_TRUE(std::regex_match(ids.oldSentu, kShort)) << ids.oldSentu;
    EXPECT_TRUE(std::regex_match(ids.newSentu, kLong)) << ids.newSentu;
    const std::string token = first.service.token();
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));

    const fs::path folder = SentuLocalService::defaultFolder();
    EXPECT_EQ(folder, qan::paths::applicationSupport("com.velmora.qanmac") / "sentu");
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "identity.json"), 0600u);

    Started second(/*main=*/false);
    EXPECT_EQ(second.service.fetchSync(), ids);
    EXPECT_EQ(second.service.token(), token);
    std::promise<SentuContent> async;
    second.service.fetchAsync([&async](SentuContent content) { async.set_value(content); });
    EXPECT_EQ(async.get_future().get(), ids);

    for (auto* started : {&first, &second}) {
        std::lock_guard lock(started->mutex);
        for (const auto& line : started->lines) {
            EXPECT_EQ(line.find(token), std::string::npos) << line;
        }
    }
}

TEST(SentuLocalService, AnswersNothingBeforeStartOrWithoutAnIdentityToRead) {
    qan::testsupport::TestRoot root;
    SentuLocalService idle;
    EXPECT_EQ(idle.fetchSync(), SentuContent{});
    EXPECT_EQ(idle.token(), "");
    EXPECT_EQ(idle.keyGenerator(), nullptr);

    Started reader(/*main=*/false);  // only a main instance makes the identity
    EXPECT_EQ(reader.service.fetchSync(), SentuContent{});
    EXPECT_FALSE(fs::exists(SentuLocalService::defaultFolder() / "identity.json"));
    EXPECT_TRUE(std::regex_match(reader.service.token(), std::regex("[0-9a-f]{64}")));
}

struct BadFileCase {
    const char* name;
    std::string content;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class SentuLocalServiceBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SentuLocalServiceBadFile, MainInstanceReplacesAnInvalidIdentity) {
    qan::testsupport::TestRoot root;
    const fs::path folder = SentuLocalService::defaultFolder();
    fs::create_directories(folder);
    std::ofstream(folder / "identity.json") << GetParam().content;

    Started reader(/*main=*/false);
    EXPECT_EQ(reader.service.fetchSync(), SentuContent{});

    Started main;
    const SentuContent ids = main.service.fetchSync();
    EXPECT_TRUE(std::regex_match(ids.newSentu, kLong));
    std::lock_guard lock(main.mutex);
    EXPECT_FALSE(main.lines.empty());  // the replaced file is reported
    EXPECT_EQ(Started().service.fetchSync(), ids);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SentuLocalServiceBadFile,
    ::testing::Values(
        BadFileCase{"Garbage", "not json at all"}, BadFileCase{"Empty", ""},
        BadFileCase{"Array", "[1,2,3]"},
        BadFileCase{"ShortIdTooShort",
                    R"({"q16":"abc","q36":"5d41402a-bc4b-4a76-9b71-9d911017c592","token":")" +
                        std::string(64, 'a') + "\"}"},
        BadFileCase{"TokenMissing",
                    R"({"q16":"a1b2c3d4e5f60718","q36":"5d41402a-bc4b-4a76-9b71-9d911017c592"})"},
        BadFileCase{"TooLarge", std::string(5000, ' ') + "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SentuLocalService, AFolderThatCannotBeMadeLeavesTheServiceEmpty) {
    qan::testsupport::TestRoot root;
    const fs::path blocker = root.path() / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    Started main(true, blocker / "sentu");
    EXPECT_EQ(main.service.fetchSync(), SentuContent{});
    std::lock_guard lock(main.mutex);
    EXPECT_FALSE(main.lines.empty());
    std::ifstream in(blocker);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a file, not a folder");
}

struct Peer {
    pid_t pid;
    int output;
};

// Starts the peer program with this process's environment, its output on a pipe.
std::optional<Peer> startPeer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(SENTU_IDENTITY_PEER), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, SENTU_IDENTITY_PEER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    return Peer{pid, fds[0]};
}

// Reads the peer's output to its end and reaps it.
std::string finishPeer(const Peer& peer) {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(peer.output, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(peer.output);
    int status = 0;
    ::waitpid(peer.pid, &status, 0);
    return out;
}

TEST(SentuLocalService, ConcurrentProcessesSettleOnOneIdentity) {
    qan::testsupport::TestRoot root;
    constexpr int kPeers = 6;
    std::vector<Peer> peers;
    for (int i = 0; i < kPeers; ++i) {
        if (auto peer = startPeer()) peers.push_back(*peer);
    }
    std::vector<std::string> outputs;
    for (const auto& peer : peers) outputs.push_back(finishPeer(peer));
    ASSERT_EQ(outputs.size(), static_cast<size_t>(kPeers)) << "cannot start " SENTU_IDENTITY_PEER;

    Started here(/*main=*/false);
    const SentuContent ids = here.service.fetchSync();
    ASSERT_TRUE(std::regex_match(ids.newSentu, kLong));
    for (const auto& out : outputs) EXPECT_EQ(out, ids.oldSentu + " " + ids.newSentu + "\n");
}

}  // namespace
