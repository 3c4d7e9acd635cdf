#include "QANMacLoderoConfig/QANMacLoderoLogImpl.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facade_log_fixture.h"
#include "qan/testsupport/test_root.h"

namespace {

// The bridge's level is process-wide: each test finds it as the last one left it otherwise.
class LoderoLogBridgeTest : public qanfacade::testing::FacadeTest {
  protected:
    void TearDown() override {
        QANMacLoderoLogImpl::sharedInstance()->setLogLevel(level_);
        FacadeTest::TearDown();
    }

  private:
    int64_t level_ = QANMacLoderoLogImpl::sharedInstance()->logLevel();
};

TEST(QANMacTalonLogBridge, MapsServiceLevelsToLoggerLevels) {
    const std::vector<std::pair<int64_t, QANMacLogLevel>> cases = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 2}, {7, 2}, {-1, 2}, {INT64_MIN, 2}};
    for (const auto& [level, expected] : cases) {
        EXPECT_EQ(expected, QANMacTalonLogBridge::TalonLogLevelToQANLogLevel(level)) << level;
    }
}

TEST(QANMacTalonLogBridge, JoinsTagsInOrder) {
    EXPECT_EQ("", QANMacTalonLogBridge::joinedTag({}));
    EXPECT_EQ("[a]", QANMacTalonLogBridge::joinedTag({"a"}));
    EXPECT_EQ("[a][b]", QANMacTalonLogBridge::joinedTag({"a", "b"}));
}

struct LevelCase {
    int64_t logLevel;
    int64_t lineLevel;
    bool written;
    QANMacLogLevel writtenAs;
};

TEST_F(LoderoLogBridgeTest, LoderoBridgeDropsLinesBelowItsLevel) {
    const std::vector<LevelCase> cases = {
        {2, 1, false, 0}, {2, 2, true, 2}, {2, 7, true, 2}, {0, 0, true, 0}, {5, 4, false, 0}};
    auto& bridge = *QANMacLoderoLogImpl::sharedInstance();
    for (const auto& c : cases) {
        clearRecords();
        bridge.setLogLevel(c.logLevel);
        EXPECT_EQ(c.logLevel, bridge.logLevel());
        bridge.log(c.lineLevel, std::string("Tag"), "f.cpp", "fn", 1, "line %d %@", 5, "x");
        const auto seen = records();
        ASSERT_EQ(c.written ? 1u : 0u, seen.size()) << c.logLevel << "/" << c.lineLevel;
        if (c.written) {
            EXPECT_EQ(c.writtenAs, seen[0].level);
            EXPECT_EQ("Tag", seen[0].tag);
            EXPECT_EQ("line 5 x", seen[0].message);
        }
    }
}

TEST_F(LoderoLogBridgeTest, LoderoBridgeWritesTagListsAsOneTag) {
    auto& bridge = *QANMacLoderoLogImpl::sharedInstance();
    bridge.log(2, std::vector<std::string>{"a", "b"}, "f.cpp", "fn", 1, "m");
    bridge.log(2, std::vector<std::string>{}, "f.cpp", "fn", 1, "n");
    const auto seen = records();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("[a][b]", seen[0].tag);
    EXPECT_EQ("", seen[1].tag);
}

TEST(QANMacTalonLogBridgeEarly, LinesBeforeTheLoggerIsSetUpAreDropped) {
    // Loggers live as long as the process: only a fresh one has none yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qan::testsupport::TestRoot root;
            QANMacLoderoLogImpl::sharedInstance()->log(4, std::string("Tag"), "f.cpp", "fn", 1,
                                                       "early");
            QANMacTalonLogBridge::write(QANMacLogLevelError, "Tag", "f.cpp", "fn", 1, "early %d",
                                        2);
            std::exit(QANMacLog::loggerForIdentifier(QANMacLog::kDefaultLoggerIdentifier) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(QANMacTalonLogBridgeFlush, FlushRunsTheInstalledHandler) {
    int flushed = 0;
    QANMacTalonLogBridge::setFlushHandler([&] { ++flushed; });
    QANMacLoderoLogImpl::sharedInstance()->flushLog();
    QANMacTalonLogBridge::setFlushHandler(nullptr);
    QANMacLoderoLogImpl::sharedInstance()->flushLog();
    EXPECT_EQ(1, flushed);
}

}  // namespace
