#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "tarn/log/log_base_buffer.h"
#include "tarn/log/log_block_format.h"

namespace tarn::log {
namespace {

// A plain sync block with the given hours and a payload of `payload` bytes.
std::string Block(int begin_hour, int end_hour, size_t payload = 10) {
    std::string b(kHeaderLen + payload + kTailerLen, 'p');
    b[0] = char(kMagicZlibSyncPlain);
    b[1] = b[2] = 0;
    b[kBeginHourOffset] = char(begin_hour);
    b[kEndHourOffset] = char(end_hour);
    for (int i = 0; i < 4; ++i) b[kLengthOffset + i] = char(uint8_t(payload >> (8 * i)));
    std::fill(b.begin() + kClientKeyOffset, b.begin() + kHeaderLen, 0);
    b.back() = char(kMagicEnd);
    return b;
}

struct PeriodCase {
    const char* name;
    std::vector<std::string> pieces;
    int begin_hour;
    int end_hour;
    bool ok;
    // Offsets as indexes into `pieces`: begin at the start of piece `begin_piece`, end at the
    // start of piece `end_piece` (pieces.size() for the file's end).
    size_t begin_piece;
    size_t end_piece;
};

class PeriodScan : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodScan, FindsTheBlocksOfTheHours) {
    const PeriodCase& c = GetParam();
    qan::testsupport::TestRoot root;
    std::string path = (root.path() / "P_2024030507.relog").string();
    std::string file;
    std::vector<size_t> starts;
    for (const auto& p : c.pieces) {
        starts.push_back(file.size());
        file += p;
    }
    starts.push_back(file.size());
    std::ofstream(path, std::ios::binary) << file;

    unsigned long begin = 99, end = 99;
    std::string report;
    bool ok =
        LogBaseBuffer::GetPeriodLogs(path.c_str(), c.begin_hour, c.end_hour, begin, end, report);
    ASSERT_EQ(c.ok, ok) << report;
    if (ok) {
        EXPECT_EQ(starts[c.begin_piece], begin);
        EXPECT_EQ(starts[c.end_piece], end);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PeriodScan,
    ::testing::Values(
        PeriodCase{"MiddleHours",
                   {Block(9, 9), Block(10, 10), Block(11, 11), Block(12, 12)},
                   10,
                   12,
                   true,
                   1,
                   3},
        PeriodCase{
            "LastBlockBeforeEndReachesFileEnd", {Block(9, 9), Block(10, 11)}, 10, 14, true, 1, 2},
        PeriodCase{"BlockSpanningTheBeginHour",
                   {Block(8, 8), Block(9, 10), Block(12, 12)},
                   10,
                   12,
                   true,
                   1,
                   2},
        PeriodCase{
            "GarbageBetweenBlocksIsSkipped",
            {Block(9, 9), std::string("\x07garbage\x09\x00zz", 13), Block(10, 10), Block(11, 11)},
            10,
            11,
            true,
            2,
            3},
        PeriodCase{"MidnightBlockCountsForHourZero", {Block(23, 0), Block(1, 1)}, 0, 1, true, 0, 1},
        PeriodCase{
            "MidnightBlockIsNotInHour23", {Block(22, 22), Block(23, 0)}, 23, 24, false, 0, 0},
        PeriodCase{"NoBlockOfTheHours", {Block(3, 3), Block(4, 4)}, 10, 12, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeriodScanErrors, ReportsWhyItFailed) {
    qan::testsupport::TestRoot root;
    unsigned long begin = 0, end = 0;
    std::string report;
    EXPECT_FALSE(LogBaseBuffer::GetPeriodLogs("x", 10, 10, begin, end, report));
    EXPECT_EQ("NULL == _logPath || _endHour <= _beginHour, 10, 10", report);

    report.clear();
    std::string missing = (root.path() / "none.relog").string();
    EXPECT_FALSE(LogBaseBuffer::GetPeriodLogs(missing.c_str(), 1, 2, begin, end, report));
    EXPECT_EQ("open file fail:No such file or directory", report);
}

}  // namespace
}  // namespace tarn::log
