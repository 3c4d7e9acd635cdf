// One owner per mapped cache file: a second appender of the same prefix, in another process or
// in this one, never takes over, flushes or empties a region whose owner is alive.

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qan/process/detached.h"
#include "qan/process/pid_guard.h"
#include "qan/process/run.h"
#include "qan/testsupport/eventually.h"
#include "qan/testsupport/test_root.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/log_block_format.h"
#include "tarn/log/relogger_appender.h"
#include "tarn/log/testing/block_reader.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;
using qan::testsupport::eventually;
using testing::DecodeDir;
using testing::ReadFile;

constexpr int kPeerRecords = 20;

// The numbers n of the lines "<label> record <n>" of text, in the order they appear.
std::vector<int> RecordNumbers(const std::string& text, const std::string& label) {
    const std::string marker = label + " record ";
    std::vector<int> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos) numbers.push_back(std::stoi(line.substr(at + marker.size())));
    }
    return numbers;
}

// Every record from 0 to count - 1 of label appears exactly once, in order.
void ExpectEachRecordOnceInOrder(const std::string& text, const std::string& label, int count) {
    std::vector<int> expected(size_t(count), 0);
    std::iota(expected.begin(), expected.end(), 0);
    const std::vector<int> found = RecordNumbers(text, label);
    if (found == expected) return;
    ADD_FAILURE() << label << ": " << found.size() << " records of " << count
                  << " found, or some repeated or out of order";
}

bool RegionHoldsABlock(const fs::path& region) {
    const std::string bytes = ReadFile(region);
    return !bytes.empty() && IsValidMagic(uint8_t(bytes[0]));
}

void Write(ReloggerAppender* appender, const char* text) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = kLevelInfo;
    appender->Write(&info, text);
}

TEST(MappedRegionOwner, SecondProcessOfThePrefixLeavesTheLiveRegionAlone) {
    qan::testsupport::TestRoot root;
    const fs::path log_dir = root.path() / "logs";
    const fs::path sync = root.path() / "sync";
    const fs::path region = log_dir / "P.mmap3";
    fs::create_directories(sync);
    const std::string count = std::to_string(kPeerRecords);

    auto owner = qan::process::startDetached(
        {RELOG_PEER, log_dir.string(), "P", "owner", count, sync.string()});
    ASSERT_TRUE(owner.ok) << owner.error;
    qan::process::PidGuard stop_owner(owner.pid);
    ASSERT_TRUE(eventually([&] { return fs::exists(sync / "ready"); }))
        << "the owner never wrote its first records";
    ASSERT_TRUE(RegionHoldsABlock(region)) << "the owner's records wait in its mapped region";
    const std::string owner_region = ReadFile(region);

    // The second process sets up its log, writes and ends while the owner still writes.
    auto second = qan::process::run({RELOG_PEER, log_dir.string(), "P", "second", count},
                                    {.err = qan::process::Output::Capture});
    ASSERT_TRUE(second.launched) << second.error;
    EXPECT_EQ(0, second.exitStatus) << second.err;

    EXPECT_EQ(owner_region, ReadFile(region)) << "the owner's region was touched";
    const std::string before_go = DecodeDir(log_dir);
    EXPECT_EQ(std::string::npos, before_go.find("owner record")) << "the owner's block was taken";
    EXPECT_NE(std::string::npos, before_go.find("mmap file in use by another appender"))
        << before_go;
    ExpectEachRecordOnceInOrder(before_go, "second", kPeerRecords);

    std::ofstream(sync / "go").close();
    ASSERT_TRUE(eventually([&] { return fs::exists(sync / "done"); }))
        << "the owner never finished its records";

    const std::string text = DecodeDir(log_dir);
    EXPECT_EQ(std::string::npos, text.find("begin of mmap")) << text;
    ExpectEachRecordOnceInOrder(text, "owner", 2 * kPeerRecords);
    ExpectEachRecordOnceInOrder(text, "second", kPeerRecords);
    EXPECT_EQ(std::string(kBufferBlockLength, '\0'), ReadFile(region))
        << "the owner empties its region when it closes";
}

TEST(MappedRegionOwner, ProcessesOfThePrefixWritingAtOnceKeepEveryRecord) {
    // Many blocks each, written out while the other process writes its own.
    constexpr int kRecords = 60000;
    qan::testsupport::TestRoot root;
    const fs::path log_dir = root.path() / "logs";
    std::vector<qan::process::RunResult> results(2);
    std::vector<std::thread> peers;
    for (int i = 0; i < 2; ++i) {
        peers.emplace_back([&, i] {
            results[size_t(i)] =
                qan::process::run({RELOG_PEER, log_dir.string(), "P", "peer" + std::to_string(i),
                                   std::to_string(kRecords)},
                                  {.err = qan::process::Output::Capture});
        });
    }
    for (auto& peer : peers) peer.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result.launched) << result.error;
        EXPECT_EQ(0, result.exitStatus) << result.err;
    }

    const std::string text = DecodeDir(log_dir);
    ExpectEachRecordOnceInOrder(text, "peer0", kRecords);
    ExpectEachRecordOnceInOrder(text, "peer1", kRecords);
    for (const auto& file : testing::LogFilesIn(log_dir)) {
        const std::string data = ReadFile(file);
        size_t covered = 0;
        for (const auto& b : testing::DecodeBlocks(data))
            covered += kHeaderLen + b.length + kTailerLen;
        EXPECT_EQ(data.size(), covered) << "blocks of the two processes cut into each other";
    }
}

TEST(MappedRegionOwner, SecondAppenderOfThePrefixInOneProcessBuffersInMemory) {
    qan::testsupport::TestRoot root;
    ReLogConfig config;
    config.log_dir = (root.path() / "logs").string();
    config.name_prefix = "P";
    const fs::path region = fs::path(config.log_dir) / "P.mmap3";

    ReloggerAppender* owner = ReloggerAppender::NewInstance(config);
    Write(owner, "owner record 0");
    const std::string owner_region = ReadFile(region);

    ReloggerAppender* second = ReloggerAppender::NewInstance(config);
    Write(second, "second record 0");
    ReloggerAppender::Release(second);
    EXPECT_EQ(owner_region, ReadFile(region)) << "the owner's region was touched";

    Write(owner, "owner record 1");
    ReloggerAppender::Release(owner);

    const std::string text = DecodeDir(config.log_dir);
    EXPECT_EQ(std::string::npos, text.find("begin of mmap")) << text;
    EXPECT_NE(std::string::npos, text.find("use mmap:0")) << text;
    ExpectEachRecordOnceInOrder(text, "owner", 2);
    ExpectEachRecordOnceInOrder(text, "second", 1);

    // With the owner gone the next appender maps the region again.
    ReloggerAppender* next = ReloggerAppender::NewInstance(config);
    ReloggerAppender::Release(next);
    EXPECT_NE(std::string::npos, DecodeDir(config.log_dir).find("use mmap:1", text.size()));
}

}  // namespace
}  // namespace tarn::log
