#include "Servalo/MappedLogBuffer.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Servalo/log_buffer_format.h"
#include "qan/testsupport/eventually.h"
#include "qan/testsupport/test_root.h"

namespace servalo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kNever = std::chrono::hours(1);

// A log file and the buffer file beside it, in a private root.
class MappedLogBufferTest : public ::testing::Test {
  protected:
    MappedLogBufferTest() {
        out_ = ::open(log().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    ~MappedLogBufferTest() override { ::close(out_); }

    fs::path log() const { return root_.path() / "test.err"; }
    fs::path bufferFile() const { return root_.path() / "test.err.mmap"; }
    std::string logText() const {
        std::ifstream in(log());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    qan::testsupport::TestRoot root_;
    int out_ = -1;
};

TEST_F(MappedLogBufferTest, EachLineAfterAnIdleSpellWakesTheWriter) {
    // A line that arrives while the writer goes idle must not be left waiting for the next one.
    MappedLogBuffer buffer(1ms);
    ASSERT_TRUE(buffer.open(bufferFile(), out_));
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        buffer.append(line);
        expected += line;
        ASSERT_TRUE(qan::testsupport::eventually([&] { return logText() == expected; }))
            << "line " << i << " never reached the log:\n"
            << logText();
    }
}

TEST_F(MappedLogBufferTest, ConcurrentLinesStayWholeAndInEachThreadsOrder) {
    // A ring of 1 KiB fills, wraps and makes appenders wait for room many times over.
    constexpr int kThreads = 8;
    constexpr int kLines = 3000;
    MappedLogBuffer buffer(2ms, 1024);
    ASSERT_TRUE(buffer.open(bufferFile(), out_));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&buffer, t] {
            for (int i = 0; i < kLines; ++i) {
                buffer.append("t" + std::to_string(t) + " " + std::to_string(i) + " " +
                              std::string(static_cast<std::size_t>(i % 50), 'x') + "\n");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    buffer.close();

    std::vector<int> next(kThreads, 0);
    std::istringstream in(logText());
    for (std::string line; std::getline(in, line);) {
        int t = -1;
        int i = -1;
        char padding[64] = {};
        ASSERT_GE(std::sscanf(line.c_str(), "t%d %d %63s", &t, &i, padding), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order: " << line;
        ASSERT_EQ(std::strlen(padding), static_cast<std::size_t>(i % 50)) << line;
        ++next[t];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "thread " << t;
}

TEST_F(MappedLogBufferTest, FlushAndLongLinesKeepTheOrder) {
    MappedLogBuffer buffer(kNever, 64);
    ASSERT_TRUE(buffer.open(bufferFile(), out_));
    const std::string longLine = std::string(500, 'L') + "\n";  // longer than the ring
    buffer.append("first\n");
    buffer.append(longLine);
    buffer.append("last\n");
    buffer.flush();
    EXPECT_EQ(logText(), "first\n" + longLine + "last\n");
}

TEST_F(MappedLogBufferTest, TheFileHasOneOwner) {
    MappedLogBuffer first(kNever);
    ASSERT_TRUE(first.open(bufferFile(), out_));
    MappedLogBuffer second(kNever);
    EXPECT_FALSE(second.open(bufferFile(), out_));
    EXPECT_FALSE(second.isOpen());
    first.append("gathered\n");
    second.append("direct\n");  // not buffered: in the log at once
    EXPECT_EQ(logText(), "direct\n");
    first.close();
    EXPECT_EQ(logText(), "direct\ngathered\n");
    EXPECT_TRUE(second.open(bufferFile(), out_));
}

TEST_F(MappedLogBufferTest, LinesOfAKilledOwnerReachTheLogWithTheNextOpen) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Written out, then gathered around the end of a 32-byte ring, then killed.
        MappedLogBuffer buffer(kNever, 32);
        if (!buffer.open(bufferFile(), out_)) ::_exit(2);
        buffer.append("out 1\n");
        buffer.append("out 2 ...\n");
        buffer.append("out 3 ......\n");
        buffer.flush();
        buffer.append("kept 1 .....\n");
        buffer.append("kept 2 ...\n");
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with " << status;
    EXPECT_EQ(logText(), "out 1\nout 2 ...\nout 3 ......\n");

    MappedLogBuffer next(kNever);
    ASSERT_TRUE(next.open(bufferFile(), out_));
    EXPECT_EQ(logText(), "out 1\nout 2 ...\nout 3 ......\nkept 1 .....\nkept 2 ...\n");
    next.close();
    MappedLogBuffer again(kNever);
    ASSERT_TRUE(again.open(bufferFile(), out_));
    EXPECT_EQ(logText(), "out 1\nout 2 ...\nout 3 ......\nkept 1 .....\nkept 2 ...\n")
        << "lines were written out twice";
}

struct DamagedCase {
    const char* name;
    const char* magic;
    uint64_t written;
    uint64_t end;
};

class DamagedBufferFile : public MappedLogBufferTest,
                          public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedBufferFile, HoldsNoLines) {
    const DamagedCase& c = GetParam();
    constexpr std::size_t kData = 64;
    std::string file(log_buffer::kHeaderBytes + kData, 'z');
    std::memcpy(file.data() + log_buffer::kMagicOffset, c.magic, 8);
    std::memcpy(file.data() + log_buffer::kWrittenOffset, &c.written, 8);
    std::memcpy(file.data() + log_buffer::kEndOffset, &c.end, 8);
    std::ofstream(bufferFile(), std::ios::binary) << file;

    MappedLogBuffer buffer(kNever);
    ASSERT_TRUE(buffer.open(bufferFile(), out_));
    EXPECT_EQ(logText(), "");
    buffer.append("fresh\n");
    buffer.flush();
    EXPECT_EQ(logText(), "fresh\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBufferFile,
                         ::testing::Values(DamagedCase{"OtherMagic", "NOTALOG1", 0, 10},
                                           DamagedCase{"WrittenPastTheEnd", "SVLOGBF1", 20, 10},
                                           DamagedCase{"MoreThanTheRingHolds", "SVLOGBF1", 0, 65}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servalo
