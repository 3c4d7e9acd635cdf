#include "Ferrant/core/FRLoggerImpl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/stderr_capture.h"
#include "qan/testsupport/test_root.h"

namespace {

using namespace ferrant;

std::string logged(FRLoggerImpl& logger, int64_t level, const std::vector<std::string>& tags) {
    qan::testsupport::TestRoot root;
    qan::testsupport::StderrCapture capture(root.path() / "stderr");
    logger.log(level, tags, "FRConfigManager.cpp", "pull", 42, "拉取完成");
    return capture.Take();
}

TEST(FRLoggerImpl, LinesCarryLevelTagPlaceAndMessage) {
    FRLoggerImpl logger;
    const std::string line = logged(logger, 2, {"[Ferrant]", "[FRConfigManager]"});
    EXPECT_NE(line.find("] [FerrantLog][Info] [Ferrant][FRConfigManager] | FRConfigManager.cpp:42 "
                        "| pull | 拉取完成\n"),
              std::string::npos)
        << line;
}

TEST(FRLoggerImpl, LevelsAndFilter) {
    const std::vector<std::pair<int64_t, std::string>> names = {{0, "[FerrantLog][Verbose]"},
                                                                {4, "[FerrantLog][Error❌]"},
                                                                {5, "[FerrantLog][Fatal]"},
                                                                {6, ""},
                                                                {7, "(null)"},
                                                                {-1, "(null)"}};
    for (const auto& [level, name] : names) {
        EXPECT_EQ(FRLoggerImpl::levelName(level), name) << level;
    }

    FRLoggerImpl logger;
    EXPECT_EQ(logged(logger, -1, {"t"}), "");  // below the default level 0
    EXPECT_NE(logged(logger, 6, {"t"}).find("]  t | "), std::string::npos);
    logger.setLogLevel(3);
    EXPECT_EQ(logged(logger, 2, {"t"}), "");
    EXPECT_NE(logged(logger, 3, {"t"}), "");  // exactly the current level is kept
    EXPECT_NE(logged(logger, 4, {"a", "b"}).find(" ab | "), std::string::npos);
}

}  // namespace
