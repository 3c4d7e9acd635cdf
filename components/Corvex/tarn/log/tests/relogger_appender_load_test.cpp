#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/log/testing/block_reader.h"
#include "qan/testsupport/test_root.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/relogger_appender.h"

namespace tarn::log {
namespace {

constexpr int kWriters = 6;
constexpr int kRecordsPerWriter = 1500;
constexpr int kPayloadDigits = 160;

// "load t=<writer> n=<record> <hex>": the hex is random so that deflate cannot shrink blocks
// below a block's worth of records.
std::string RecordText(int writer, int record, std::mt19937& random) {
    std::string text = "load t=" + std::to_string(writer) + " n=" + std::to_string(record) + " ";
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < kPayloadDigits; ++i) text += kHex[random() % 16];
    return text;
}

// For each writer, the record numbers in the order they appear in text.
std::vector<std::vector<int>> RecordsPerWriter(const std::string& text) {
    std::vector<std::vector<int>> found(kWriters);
    for (size_t at = text.find("load t="); at != std::string::npos;
         at = text.find("load t=", at + 1)) {
        int writer = -1;
        int record = -1;
        if (std::sscanf(text.c_str() + at, "load t=%d n=%d ", &writer, &record) == 2 &&
            writer >= 0 && writer < kWriters) {
            found[size_t(writer)].push_back(record);
        }
    }
    return found;
}

struct LoadCase {
    const char* name;
    int compression;
    bool keyed;
    bool with_cache_dir;
    bool close_while_writing;
};

class AppenderUnderLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(AppenderUnderLoad, EveryRecordReachesTheFileInOrderPerThread) {
    const LoadCase& c = GetParam();
    qan::testsupport::TestRoot root;
    testing::ServerKey server = testing::MakeServerKey();
    ReLogConfig config;
    config.mode = kAppenderAsync;
    config.log_dir = (root.path() / "logs").string();
    if (c.with_cache_dir) config.cache_dir = (root.path() / "cache").string();
    config.name_prefix = "L";
    config.server_key = c.keyed ? server.public_hex : "";
    config.compression = c.compression;
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);

    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([&, t] {
            std::mt19937 random{static_cast<unsigned>(t)};
            ReLoggerInfo_t info = RELOGGER_INFO_INIT;
            info.level = kLevelInfo;
            info.tag = "T";
            ++ready;
            while (ready < kWriters) std::this_thread::yield();
            for (int n = 0; n < kRecordsPerWriter; ++n) {
                appender->Write(&info, RecordText(t, n, random).c_str());
            }
        });
    }
    if (c.close_while_writing) {
        while (ready < kWriters) std::this_thread::yield();
        appender->Close();
    }
    for (auto& w : writers) w.join();
    ReloggerAppender::Release(appender);

    std::string text = testing::DecodeDir(config.log_dir, server);
    if (c.with_cache_dir) text += testing::DecodeDir(config.cache_dir, server);
    const auto found = RecordsPerWriter(text);
    for (int t = 0; t < kWriters; ++t) {
        const std::vector<int>& records = found[size_t(t)];
        // Once closed, a writer's further records are refused; none before that is missing.
        if (!c.close_while_writing) {
            EXPECT_EQ(size_t(kRecordsPerWriter), records.size()) << "writer " << t;
        }
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(int(i), records[i])
                << "writer " << t << ": missing, repeated or out of order";
        }
    }
    if (!c.close_while_writing) {
        EXPECT_GT(text.size(), kBufferBlockLength) << "the load must span many blocks";
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, AppenderUnderLoad,
                         ::testing::Values(LoadCase{"ZlibKeyed", kZlib, true, false, false},
                                           LoadCase{"ZlibPlainCacheDir", kZlib, false, true, false},
                                           LoadCase{"ZstdPlain", kZstd, false, false, false},
                                           LoadCase{"ZlibKeyedClosedWhileWriting", kZlib, true,
                                                    false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::log
