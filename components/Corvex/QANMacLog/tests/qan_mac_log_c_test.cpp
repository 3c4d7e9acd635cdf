#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan_mac_log_fixture.h"

namespace {

using qanmaclog::testing::QANMacLogTest;

TEST_F(QANMacLogTest, CSetupWithStandardOutputRegistersANamedLoggerOnly) {
    const std::string id = "test.c." + uniqueId();
    QANMacLogC_SetupWithLevelAndDisableReLogAndUseStdOutput(true, id.c_str(), "CDest", 2, true);
    auto logger = QANMacLog::loggerForIdentifier(id);
    ASSERT_NE(nullptr, logger);
    EXPECT_EQ(id, logger->logDirIdentifier());
    EXPECT_EQ("CDest", logger->destDictName());
    EXPECT_TRUE(logger->isDisableReLogAndUseStdOutput());
    EXPECT_EQ("[WARN][C][c.c:12][main] 5 bytes\n", stderrOf([&] {
                  QANMacLogC_LogfFor(id.c_str(), 3, "C", "/x/c.c", "main", 12, "%d bytes", 5);
              }));
}

TEST_F(QANMacLogTest, CSetupFormsWithoutIdentifierRegisterNothing) {
    const std::string printed = stderrOf([] {
        QANMacLogC_SetupWithLevelAndDisableReLogAndUseStdOutput(true, nullptr, "", 2, true);
        QANMacLogC_SetupFor(nullptr, true, "x", "", 2);
        QANMacLogC_SetupForWithDisableReLogAndUseStdOutput(nullptr, true, "x", "", 2, true);
    });
    EXPECT_EQ("", printed);
}

TEST_F(QANMacLogTest, CLogfForDropsWhatCannotBeFormattedOrFound) {
    const std::string id = "test.cfor." + uniqueId();
    QANMacLogC_SetupForWithDisableReLogAndUseStdOutput(id.c_str(), true, uniqueId().c_str(), "", 2,
                                                       true);
    struct Case {
        const char* name;
        void (*call)(const char* id);
        std::string printed;
    } cases[] = {
        {"null format", [](const char* i) { QANMacLogC_LogfFor(i, 2, "T", "f", "g", 1, nullptr); },
         ""},
        {"not UTF-8",
         [](const char* i) { QANMacLogC_LogfFor(i, 2, "T", "f", "g", 1, "%s", "\xff"); }, ""},
        {"null identifier",
         [](const char*) { QANMacLogC_LogfFor(nullptr, 2, "T", "f", "g", 1, "x"); },
         "[QANMacLogC][ERROR] Logger with identifier 'null' not found.\n"},
        {"unknown identifier",
         [](const char*) { QANMacLogC_LogfFor("test.nobody", 2, "T", "f", "g", 1, "x"); },
         "[QANMacLog][WARN] Logger for identifier 'test.nobody' not found. Please make sure it "
         "has been setup.\n[QANMacLogC][ERROR] Logger with identifier 'test.nobody' not found.\n"},
        {"long text",
         [](const char* i) {
             QANMacLogC_LogfFor(i, 2, "T", "f", "g", 1, "%s", std::string(5000, 'z').c_str());
         },
         "[INFO][T][f:1][g] " + std::string(5000, 'z') + "\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.printed, stderrOf([&] { c.call(id.c_str()); })) << c.name;
}

TEST_F(QANMacLogTest, CLogfWritesToTheDefaultLoggerWithTheObjectDirective) {
    QANMacLogC_SetupWithLevel(true, uniqueId().c_str(), "", 2);
    auto logger = QANMacLog::sharedInstance();
    QANMacLogC_Logf(2, "CTag", "/src/c.c", "cfn", 21, "%@ has %d", "list", 4);
    QANMacLogC_Logf(2, "CTag", "/src/c.c", "cfn", 22, nullptr);
    QANMacLogC_FlushAllLogs();
    const std::string text = readBack(logger->logPath());
    EXPECT_NE(std::string::npos, text.find("[CTag][0][c.c, cfn, 21][list has 4")) << text;
    EXPECT_EQ(std::string::npos, text.find("cfn, 22]"));
}

std::vector<std::string>* g_cSeen = nullptr;

void recordC(int32_t level, const char* tag, const char* file, const char* function, int32_t line,
             const char* message) {
    g_cSeen->push_back(std::to_string(level) + "|" + tag + "|" + file + "|" + function + "|" +
                       std::to_string(line) + "|" + message);
}

TEST_F(QANMacLogTest, CBypassGetsUtf8TextsAndCanBeRemoved) {
    std::vector<std::string> seen;
    g_cSeen = &seen;
    QANMacLog::setupLoggerWithIdentifier("test.cbypass", true, uniqueId(), "", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.cbypass");
    const std::string printed = stderrOf([] { QANMacLogC_RegisterBypassHandler(&recordC); });
    EXPECT_TRUE(printed.starts_with("[QANMacLogC][INFO] 已注册C侧旁路handler: 0x")) << printed;

    logger->log(9, "标签", "/a/b.c", "fn", 7, "消息 %d", 1);
    logger->log(2, nullptr, nullptr, nullptr, 8, std::optional<std::string>());
    QANMacLogC_RegisterBypassHandler(nullptr);
    logger->log(2, "T", "f", "g", 9, "not seen");
    const std::vector<std::string> expected = {"9|标签|/a/b.c|fn|7|消息 1", "2||||8|(nil)"};
    EXPECT_EQ(expected, seen);
    g_cSeen = nullptr;
}

}  // namespace
