#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "qan_mac_log_fixture.h"

namespace {

using qanmaclog::testing::QANMacLogTest;

struct Seen {
    QANMacLogLevel level;
    std::string tag, file, func;
    int32_t line;
    std::string message;
    bool operator==(const Seen&) const = default;
};

TEST_F(QANMacLogTest, BypassReceivesEveryRecordWithItsOriginalLevel) {
    QANMacLog::setupLoggerWithIdentifier("test.bypass", true, uniqueId(), "", 3);
    auto logger = QANMacLog::loggerForIdentifier("test.bypass");
    ASSERT_NE(nullptr, logger);
    std::vector<Seen> seen;
    const std::string printed = stderrOf([&] {
        QANMacLog::registerBypassHandler([&](QANMacLogLevel level, const std::string& tag,
                                             const std::string& file, const std::string& func,
                                             int32_t line, const std::string& message) {
            seen.push_back({level, tag, file, func, line, message});
        });
    });
    EXPECT_EQ("[QANMacLog][INFO] 日志旁路handler已注册：YES\n", printed);

    logger->log(7, "T", "/a/f.cpp", "fn", 3, "seven %d", 7);
    logger->log(1, nullptr, nullptr, nullptr, 4, std::optional<std::string>());  // below level
    const std::vector<Seen> expected = {{7, "T", "/a/f.cpp", "fn", 3, "seven 7"},
                                        {1, "", "", "", 4, "(nil)"}};
    EXPECT_EQ(expected, seen);

    EXPECT_EQ("[QANMacLog][INFO] 日志旁路handler已注册：NO\n",
              stderrOf([] { QANMacLog::registerBypassHandler(nullptr); }));
    logger->log(4, "T", "f.cpp", "fn", 5, "after removal");
    EXPECT_EQ(2u, seen.size());
}

TEST_F(QANMacLogTest, AThrowingBypassIsReportedAndTheRecordStillWritten) {
    QANMacLog::setupLoggerWithIdentifier("test.bypass.throw", true, uniqueId(), "", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.bypass.throw");
    ASSERT_NE(nullptr, logger);
    QANMacLog::registerBypassHandler([](auto...) { throw std::runtime_error("handler broke"); });
    EXPECT_EQ("[QANMacLog][WARN] 日志旁路回调出现异常：handler broke\n",
              stderrOf([&] { logger->log(2, "T", "f.cpp", "fn", 1, "kept record"); }));
    EXPECT_NE(std::string::npos, readBack(logger->logPath()).find("kept record"));
}

TEST_F(QANMacLogTest, HandlersReplacedWhileOtherThreadsWriteStayAliveForThem) {
    QANMacLog::setupLoggerWithIdentifier("test.bypass.swap", true, uniqueId(), "", 5);
    auto logger = QANMacLog::loggerForIdentifier("test.bypass.swap");
    ASSERT_NE(nullptr, logger);
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&] {
            while (!stop) logger->log(0, "S", "f.cpp", "fn", 1, "below the file level");
        });
    }
    for (int i = 0; i < 300; ++i) {
        // Each handler owns state that dies with it; a writer still inside an old handler
        // must keep it alive.
        auto owned = std::make_shared<std::vector<int>>(64, i);
        QANMacLog::registerBypassHandler(
            [owned, &calls](auto...) { calls += (*owned)[63] >= 0 ? 1 : 0; });
    }
    // On a loaded machine the writers may not have run yet: give them time to reach the last
    // handler.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (calls.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    QANMacLog::registerBypassHandler(nullptr);
    stop = true;
    for (auto& writer : writers) writer.join();
    EXPECT_GT(calls.load(), 0);
}

}  // namespace
