#include "tarn/log/relogger_appender.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/eventually.h"
#include "qan/testsupport/test_root.h"
#include "tarn/comm/mmap_file.h"
#include "tarn/comm/relogger.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/log_block_format.h"
#include "tarn/log/log_zlib_buffer.h"
#include "tarn/log/log_zstd_buffer.h"
#include "tarn/log/testing/block_reader.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;
using testing::DecodeBlocks;
using testing::DecodeDir;
using testing::LogFilesIn;
using testing::MakeServerKey;
using testing::ReadFile;
using testing::ServerKey;

ReLogConfig MakeConfig(const fs::path& dir, TAppenderMode mode, int compression,
                       const std::string& key = "") {
    ReLogConfig config;
    config.mode = mode;
    config.log_dir = (dir / "logs").string();
    config.name_prefix = "P";
    config.server_key = key;
    config.compression = compression;
    return config;
}

void WriteRecord(ReloggerAppender* appender, const char* text, TLogLevel level = kLevelInfo) {
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    info.level = level;
    info.tag = "T";
    appender->Write(&info, text);
}

// Position of each needle in text, in order; fails when one is missing or out of order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& needles) {
    size_t from = 0;
    for (const auto& n : needles) {
        size_t at = text.find(n, from);
        ASSERT_NE(std::string::npos, at) << "missing or out of order: " << n << "\nin:\n" << text;
        from = at + n.size();
    }
}

struct AppenderCase {
    const char* name;
    TAppenderMode mode;
    int compression;
    bool keyed;
    uint8_t record_magic;
};

class AppenderKinds : public ::testing::TestWithParam<AppenderCase> {};

TEST_P(AppenderKinds, RecordsReachTheFileReadably) {
    const AppenderCase& c = GetParam();
    qan::testsupport::TestRoot root;
    ServerKey server = MakeServerKey();
    ReLogConfig config =
        MakeConfig(root.path(), c.mode, c.compression, c.keyed ? server.public_hex : "");
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    WriteRecord(appender, "first record");
    WriteRecord(appender, "second record");
    appender->FlushSync();
    WriteRecord(appender, "third record");
    ReloggerAppender::Release(appender);
    EXPECT_EQ(nullptr, appender);

    auto files = LogFilesIn(config.log_dir);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(0u, files[0].filename().string().find("P_"));
    std::string text = DecodeDir(config.log_dir, server);
    ExpectInOrder(text, {"^^^^^^^^^^", "get mmap time: ", "TARN_URL: ", "TARN_BUILD_JOB: ",
                         "log appender mode:" + std::to_string(int(c.mode)) + ", use mmap:1",
                         "log dir space info, capacity:", "first record", "second record",
                         "third record", "$$$$$$$$$$"});
    for (const auto& b : DecodeBlocks(ReadFile(files[0]), server)) {
        EXPECT_EQ(c.record_magic, b.magic);
    }
    // The mapped cache file stays, emptied.
    std::string mmap = ReadFile(fs::path(config.log_dir) / "P.mmap3");
    EXPECT_EQ(std::string(kBufferBlockLength, '\0'), mmap);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AppenderKinds,
    ::testing::Values(AppenderCase{"AsyncZlibKeyed", kAppenderAsync, kZlib, true, 0x07},
                      AppenderCase{"AsyncZlibPlain", kAppenderAsync, kZlib, false, 0x09},
                      AppenderCase{"AsyncZstdKeyed", kAppenderAsync, kZstd, true, 0x0C},
                      AppenderCase{"AsyncZstdPlain", kAppenderAsync, kZstd, false, 0x0D},
                      AppenderCase{"SyncZlibKeyed", kAppenderSync, kZlib, true, 0x06},
                      AppenderCase{"SyncZlibPlain", kAppenderSync, kZlib, false, 0x08},
                      AppenderCase{"SyncZstdKeyed", kAppenderSync, kZstd, true, 0x0A},
                      AppenderCase{"SyncZstdPlain", kAppenderSync, kZstd, false, 0x0B}),
    [](const auto& info) { return std::string(info.param.name); });

struct CrashCase {
    const char* name;
    int compression;
    bool keyed;
};

class CrashTakeOver : public ::testing::TestWithParam<CrashCase> {};

// Runs body in a child process that ends with _exit(), as a crash would: nothing is closed.
void InCrashingChild(const std::function<void()>& body) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
}

TEST_P(CrashTakeOver, BlockLeftInTheMappedFileReachesTheNextOpen) {
    const CrashCase& c = GetParam();
    qan::testsupport::TestRoot root;
    ServerKey server = MakeServerKey();
    ReLogConfig config =
        MakeConfig(root.path(), kAppenderAsync, c.compression, c.keyed ? server.public_hex : "");
    fs::create_directories(config.log_dir);
    const std::string mmap_path = config.log_dir + "/P.mmap3";

    // The child appends records to an open block in the mapped cache file and dies.
    InCrashingChild([&] {
        boost::iostreams::mapped_file file;
        if (!OpenMmapFile(mmap_path, kBufferBlockLength, file)) return;
        std::unique_ptr<LogBaseBuffer> block;
        if (c.compression == kZstd) {
            block = std::make_unique<LogZstdBuffer>(file.data(), kBufferBlockLength, true,
                                                    config.server_key.c_str(), 6);
        } else {
            block = std::make_unique<LogZlibBuffer>(file.data(), kBufferBlockLength, true,
                                                    config.server_key.c_str());
        }
        for (const char* line : {"before the crash 1\n", "before the crash 2\n"}) {
            block->Write(line, strlen(line));
        }
    });

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    WriteRecord(appender, "after the restart");
    ReloggerAppender::Release(appender);

    ExpectInOrder(DecodeDir(config.log_dir, server),
                  {"~~~~~ begin of mmap ~~~~~\n", "before the crash 1\nbefore the crash 2\n",
                   "~~~~~ end of mmap ~~~~~[", "^^^^^^^^^^", "after the restart"});
    EXPECT_EQ(std::string(kBufferBlockLength, '\0'), ReadFile(mmap_path));
}

INSTANTIATE_TEST_SUITE_P(Codecs, CrashTakeOver,
                         ::testing::Values(CrashCase{"ZlibKeyed", kZlib, true},
                                           CrashCase{"ZlibPlain", kZlib, false},
                                           CrashCase{"ZstdKeyed", kZstd, true},
                                           CrashCase{"ZstdPlain", kZstd, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppenderCrash, RecordsOfAnAppenderThatDiedAreKeptOnce) {
    qan::testsupport::TestRoot root;
    ServerKey server = MakeServerKey();
    ReLogConfig config = MakeConfig(root.path(), kAppenderAsync, kZlib, server.public_hex);
    InCrashingChild([&] {
        ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
        WriteRecord(appender, "crash record 1");
        WriteRecord(appender, "crash record 2");
    });
    // The child's flush thread may have written some of them before it died; the rest wait in
    // the mapped file.
    const std::string before = DecodeDir(config.log_dir, server);

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    ReloggerAppender::Release(appender);
    const std::string text = DecodeDir(config.log_dir, server);
    const size_t begin_tip = text.find("~~~~~ begin of mmap ~~~~~");
    const size_t end_tip = text.find("~~~~~ end of mmap ~~~~~");
    for (const char* record : {"crash record 1", "crash record 2"}) {
        size_t at = text.find(record);
        ASSERT_NE(std::string::npos, at) << record;
        EXPECT_EQ(std::string::npos, text.find(record, at + 1)) << record << " twice";
        if (before.find(record) == std::string::npos) {
            EXPECT_LT(begin_tip, at) << record;
            EXPECT_LT(at, end_tip) << record;
        }
    }
    EXPECT_LT(text.find("crash record 1"), text.find("crash record 2"));
}

TEST(AppenderRecovery, DamagedMappedFileIsNotFollowed) {
    qan::testsupport::TestRoot root;
    ReLogConfig config = MakeConfig(root.path(), kAppenderAsync, kZlib);
    fs::create_directories(config.log_dir);
    std::string region(kBufferBlockLength, 'g');
    region[0] = char(kMagicZlibAsyncPlain);
    region[kLengthOffset + 3] = char(0x7F);  // a length far beyond the region
    std::ofstream(fs::path(config.log_dir) / "P.mmap3", std::ios::binary) << region;

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    WriteRecord(appender, "fresh record");
    ReloggerAppender::Release(appender);

    std::string text = DecodeDir(config.log_dir);
    EXPECT_EQ(std::string::npos, text.find("begin of mmap"));
    EXPECT_EQ(std::string::npos, text.find("ggg"));
    EXPECT_NE(std::string::npos, text.find("fresh record"));
}

TEST(AppenderRecovery, ShortMappedFileFallsBackToMemory) {
    qan::testsupport::TestRoot root;
    ReLogConfig config = MakeConfig(root.path(), kAppenderAsync, kZlib);
    fs::create_directories(config.log_dir);
    std::ofstream(fs::path(config.log_dir) / "P.mmap3", std::ios::binary)
        << std::string(4096, '\0');

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    WriteRecord(appender, std::string(8000, 'r').c_str());  // more than the short file holds
    ReloggerAppender::Release(appender);

    std::string text = DecodeDir(config.log_dir);
    EXPECT_NE(std::string::npos, text.find("log appender mode:0, use mmap:0"));
    EXPECT_NE(std::string::npos, text.find(std::string(8000, 'r')));
    EXPECT_EQ(4096u, fs::file_size(fs::path(config.log_dir) / "P.mmap3"));
}

TEST(AppenderClose, ClosedAppenderIgnoresWrites) {
    qan::testsupport::TestRoot root;
    ReLogConfig no_dir = MakeConfig(root.path(), kAppenderSync, kZlib);
    no_dir.log_dir.clear();
    struct {
        ReLogConfig config;
        bool close_first;
    } cases[] = {{MakeConfig(root.path(), kAppenderSync, kZlib), true}, {no_dir, false}};
    for (auto& c : cases) {
        ReloggerAppender* appender = ReloggerAppender::NewInstance(c.config);
        appender->SetConsoleLog(true);
        if (c.close_first) appender->Close();
        ::testing::internal::CaptureStderr();
        WriteRecord(appender, "after close");
        appender->WriteTips2File("tip after close");
        EXPECT_EQ("", ::testing::internal::GetCapturedStderr()) << "nothing echoed";
        appender->Close();  // idempotent
        ReloggerAppender::Release(appender);
    }
    EXPECT_EQ(std::string::npos, DecodeDir(cases[0].config.log_dir).find("after close"));
}

TEST(AppenderClose, SyncWritesRacingACloseAreSafe) {
    qan::testsupport::TestRoot root;
    for (int round = 0; round < 5; ++round) {
        ReLogConfig config = MakeConfig(root.path() / std::to_string(round), kAppenderSync, kZlib);
        ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
        std::atomic<bool> go{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&] {
                while (!go) std::this_thread::yield();
                for (int i = 0; i < 200; ++i) WriteRecord(appender, "racing record");
            });
        }
        go = true;
        appender->Close();
        for (auto& w : writers) w.join();
        ReloggerAppender::Release(appender);
        // Every block that reached the file is whole.
        for (const auto& f : LogFilesIn(config.log_dir)) {
            std::string data = ReadFile(f);
            size_t covered = 0;
            for (const auto& b : DecodeBlocks(data)) covered += kHeaderLen + b.length + kTailerLen;
            EXPECT_EQ(data.size(), covered);
        }
    }
}

// The front end's appender function of the tests below: error records of the library go here.
ReloggerAppender* g_report_target = nullptr;

void WriteIntoReportTarget(const ReLoggerInfo_t* info, const char* log) {
    g_report_target->Write(info, log);
}

TEST(AppenderWrite, NestedWriteIsReportedBeforeTheThreadsNextRecord) {
    qan::testsupport::TestRoot root;
    ReLogConfig target_config = MakeConfig(root.path(), kAppenderSync, kZlib);
    g_report_target = ReloggerAppender::NewInstance(target_config);
    relogger_SetAppender(&WriteIntoReportTarget);

    // Writing into this appender refuses its over-long file name; the error record goes through
    // the front end into the other appender while the first write is still under way.
    ReLogConfig refusing = MakeConfig(root.path() / "refusing", kAppenderSync, kZlib);
    refusing.name_prefix = std::string(5000, 'p');
    ::testing::internal::CaptureStderr();
    ReloggerAppender* outer = ReloggerAppender::NewInstance(refusing);
    WriteRecord(outer, "outer record");
    ::testing::internal::GetCapturedStderr();
    WriteRecord(g_report_target, "next record");

    relogger_SetAppender(nullptr);
    ReloggerAppender::Release(outer);
    ReloggerAppender::Release(g_report_target);
    ExpectInOrder(DecodeDir(target_config.log_dir),
                  {"ERROR!!! relogger_appender Recursive calls!!!, count:2[ASSERT(path.size() < "
                   "PATH_MAX)]",
                   "next record"});
}

TEST(AppenderWrite, ErrorRecordsOfItsOwnFileOutputDoNotReenterIt) {
    qan::testsupport::TestRoot root;
    // Two refused names (cache and log folder) per write, each reported back into the same
    // synchronous appender while it holds its file lock.
    ReLogConfig config = MakeConfig(root.path(), kAppenderSync, kZlib);
    config.cache_dir = (root.path() / "cache").string();
    config.name_prefix = std::string(5000, 'p');
    ::testing::internal::CaptureStderr();
    g_report_target = ReloggerAppender::NewInstance(config);
    relogger_SetAppender(&WriteIntoReportTarget);
    for (int i = 0; i < 3; ++i) WriteRecord(g_report_target, "record");
    relogger_SetAppender(nullptr);
    ReloggerAppender::Release(g_report_target);
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(
                                     "ERROR!!! relogger_appender Recursive calls!!!"));
    EXPECT_TRUE(fs::is_empty(config.log_dir));
}

TEST(AppenderLimits, SettersIgnoreValuesBelowTheirMinimum) {
    qan::testsupport::TestRoot root;
    ReloggerAppender* appender =
        ReloggerAppender::NewInstance(MakeConfig(root.path(), kAppenderSync, kZlib));
    EXPECT_EQ(864000, appender->GetMaxAliveDuration());
    EXPECT_EQ(0u, appender->GetMaxAliveFileSize());

    appender->SetMaxAliveDuration(3600);
    appender->SetMaxAliveFileSize(100ull * 1024 * 1024);
    EXPECT_EQ(864000, appender->GetMaxAliveDuration());
    EXPECT_EQ(0u, appender->GetMaxAliveFileSize());

    appender->SetMaxAliveDuration(86400);
    appender->SetMaxAliveFileSize(200ull * 1024 * 1024);
    EXPECT_EQ(86400, appender->GetMaxAliveDuration());
    EXPECT_EQ(200ull * 1024 * 1024, appender->GetMaxAliveFileSize());
    ReloggerAppender::Release(appender);
}

TEST(AppenderLimits, FatalRecordWakesTheFlushThread) {
    qan::testsupport::TestRoot root;
    ReLogConfig config = MakeConfig(root.path(), kAppenderAsync, kZlib);
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    WriteRecord(appender, "fatal record", kLevelFatal);
    // Without the wake-up the flush thread sleeps for 15 minutes, far beyond the bound.
    EXPECT_TRUE(qan::testsupport::eventually([&] {
        return DecodeDir(config.log_dir).find("fatal record") != std::string::npos;
    })) << "the fatal record never reached the file";
    ReloggerAppender::Release(appender);
}

}  // namespace
}  // namespace tarn::log
