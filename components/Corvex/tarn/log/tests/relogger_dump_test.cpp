#include "tarn/log/relogger_dump.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/log/testing/block_reader.h"
#include "qan/testsupport/test_root.h"
#include "tarn/log/appender.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;

struct MemoryDumpCase {
    const char* name;
    std::string memory;
    std::string expected;
};

class MemoryDump : public ::testing::TestWithParam<MemoryDumpCase> {};

TEST_P(MemoryDump, RendersHexAndCharacterLines) {
    const MemoryDumpCase& c = GetParam();
    EXPECT_EQ(c.expected, relogger_memory_dump(c.memory.data(), c.memory.size()));
}

INSTANTIATE_TEST_SUITE_P(Memory, MemoryDump,
                         ::testing::Values(MemoryDumpCase{"ThreeBytes", std::string("A\0\x7F", 3),
                                                          "\n3 bytes:\n41 00 7f \nA        \n"},
                                           MemoryDumpCase{"SpaceIsBlank", " b",
                                                          "\n2 bytes:\n20 62 \n   b  \n"},
                                           MemoryDumpCase{"LinesOf32", std::string(33, 'z'),
                                                          "\n33 bytes:\n" +
                                                              [] {
                                                                  std::string hex, chars;
                                                                  for (int i = 0; i < 32; ++i)
                                                                      hex += "7a ", chars += "z  ";
                                                                  return hex + "\n" + chars + "\n";
                                                              }() +
                                                              "7a \nz  \n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryDumpLimits, EmptyAndOversizedInput) {
    EXPECT_STREQ("", relogger_memory_dump(nullptr, 3));
    EXPECT_STREQ("", relogger_memory_dump("abc", 0));

    std::string big(10000, 'q');
    std::string text = relogger_memory_dump(big.data(), big.size());
    EXPECT_LE(text.size(), 4095u);
    EXPECT_EQ(0u, text.find("\n10000 bytes:\n71 "));
    // Whole line pairs only: the last pair is shortened to fit, never cut in the middle.
    std::string body = text.substr(std::string("\n10000 bytes:\n").size());
    ASSERT_EQ('\n', body.back());
    while (!body.empty()) {
        size_t hex_end = body.find('\n');
        size_t chars_end = body.find('\n', hex_end + 1);
        ASSERT_NE(std::string::npos, chars_end);
        EXPECT_EQ(hex_end, chars_end - hex_end - 1);
        body.erase(0, chars_end + 1);
    }
}

TEST(AppenderDump, StoresAllBytesShowsTheFirst512) {
    qan::testsupport::TestRoot root;
    ReLogConfig config;
    config.mode = kAppenderSync;
    config.log_dir = (root.path() / "logs").string();
    config.name_prefix = "P";
    appender_open(config);

    std::string memory(1000, '\0');
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = char(i % 256);
    std::string text = relogger_dump(memory.data(), memory.size());
    appender_close();

    const std::string head = "\n dump file to ";
    ASSERT_EQ(0u, text.find(head));
    size_t colon = text.find(" :\n");
    fs::path file = text.substr(head.size(), colon - head.size());
    EXPECT_EQ(fs::path(config.log_dir), file.parent_path().parent_path());
    EXPECT_EQ(8u, file.parent_path().filename().string().size());
    EXPECT_EQ("_1000.dump", file.filename().string().substr(14));
    EXPECT_EQ(memory, testing::ReadFile(file));

    std::string body = text.substr(colon + 3);
    ASSERT_EQ(32u * (16 * 6 + 2), body.size()) << "32 lines of 16 bytes";
    EXPECT_EQ(0u, body.find("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n"));
    EXPECT_NE(std::string::npos, body.find("f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff \n"));
    EXPECT_EQ(body.size() - (16 * 6 + 2), body.rfind("f0 f1 f2")) << "bytes 496..511 last";
}

}  // namespace
}  // namespace tarn::log
