#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLogUpload/QANMacLogUpload.h"
#include "log_upload_fixture.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace qanlogupload::testing {
namespace {

using Checks = LogUploadTest;

TEST_F(Checks, AcceptsOnlyNonEmptyRegularFilesInsideTheProductFolders) {
    const fs::path logs = logsDir("com.velmora.qanmac") / "log_main";
    const fs::path outside = root_.path() / "elsewhere";
    writeFile(logs / "a.log");
    writeFile(logs / "empty.log", "");
    writeFile(logs / "Other.mmap3");
    writeFile(logs / "Other.mmap.bak");
    writeFile(outside / "secret.log");
    writeFile(supportDir("com.velmora.qanmac.engine") / "crash_logs" / "c.log");
    writeFile(qan::paths::dataHome() / "other.app" / "x.log");
    writeFile(qan::paths::cacheHome() / "com.velmora.qanmac" / "cache.log");
    fs::create_symlink(outside / "secret.log", logs / "link_out.log");
    fs::create_symlink(logs / "a.log", logs / "link_in.log");
    ASSERT_EQ(mkfifo((logs / "pipe.log").c_str(), 0600), 0);
    fs::create_directories(logs / "only_empty");
    writeFile(logs / "only_empty" / "e.log", "");
    writeFile(logs / "nested" / "deep" / "d.log");

    struct Case {
        fs::path path;
        bool file, directory, any;
    } cases[] = {
        {logs / "a.log", true, false, true},
        {logs / "empty.log", false, false, false},
        {logs / "Other.mmap3", false, false, false},
        {logs / "Other.mmap.bak", false, false, false},
        {outside / "secret.log", false, false, false},
        {supportDir("com.velmora.qanmac.engine") / "crash_logs" / "c.log", true, false, true},
        {qan::paths::dataHome() / "other.app" / "x.log", false, false, false},
        {qan::paths::cacheHome() / "com.velmora.qanmac" / "cache.log", true, false, true},
        {logs / "link_out.log", false, false, false},
        {logs / "link_in.log", true, false, true},
        {logs / "pipe.log", false, false, false},
        {logs / "only_empty", false, false, false},
        {logs / "nested", false, true, true},
        {outside, false, false, false},
        {logs / "missing.log", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string p = c.path.string();
        EXPECT_EQ(QANMacLogUpload::isValidFileForUpload(p), c.file) << p;
        EXPECT_EQ(QANMacLogUpload::isValidDirectoryForUpload(p), c.directory) << p;
        EXPECT_EQ(QANMacLogUpload::isValidPathForUpload(p), c.any) << p;
    }

    const std::vector<std::string> mixed{(logs / "empty.log").string(), (logs / "a.log").string(),
                                         (outside / "secret.log").string(),
                                         (logs / "link_in.log").string()};
    EXPECT_EQ(
        QANMacLogUpload::filterEmptyFiles(mixed),
        (std::vector<std::string>{(logs / "a.log").string(), (logs / "link_in.log").string()}));
    EXPECT_TRUE(QANMacLogUpload::filterEmptyFiles(std::nullopt).empty());
    EXPECT_TRUE(QANMacLogUpload::filterEmptyFiles(std::vector<std::string>{}).empty());
}

TEST(UploadTimeRange, ExtendsToWholeHours) {
    const double hour = 3600;
    const double t0 = 472222 * hour;  // 10:00:00 of some day
    struct Case {
        double start, end, from, to;
    } cases[] = {
        {t0 + 20 * 60, t0 + hour + 5 * 60, t0, t0 + 2 * hour - 1},  // 10:20-11:05: 10:00-11:59:59
        {t0, t0, t0, t0 + hour - 1},
        {t0 + hour - 1, t0 + hour, t0, t0 + 2 * hour - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANMacLogUpload::uploadTimeRange(c.start, c.end), std::make_pair(c.from, c.to));
    }
}

TEST_F(Checks, MmapCachesAreSeenOnlyAmongTheDirectEntries) {
    struct Case {
        std::vector<std::string> files;
        bool hasMmap;
    } cases[] = {
        {{"a.log", "QAN.mmap3"}, true},
        {{"QAN.mmap.old"}, true},
        {{"a.log", "sub/QAN.mmap3"}, false},
        {{"a.log"}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path dir = logsDir("com.velmora.qanmac") / ("case" + std::to_string(n++));
        for (const auto& f : c.files) writeFile(dir / f);
        EXPECT_EQ(QANMacLogUpload::directoryContainsMmapFiles(dir.string()), c.hasMmap) << dir;
    }
}

}  // namespace
}  // namespace qanlogupload::testing
