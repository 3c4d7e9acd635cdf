#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHLogSDK.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "log_upload_fixture.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace qanlogupload::testing {
namespace {

struct Result {
    std::optional<bool> success;
    std::string message;
};

QANMacLogUpload::UploadCompletion into(Result& result) {
    return [&result](bool ok, const std::string& message) { result = {ok, message}; };
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Without the default logger's own files ("QAN_<prefix>_..."), which every range includes.
std::vector<std::string> withoutLoggerFiles(const std::vector<std::string>& files) {
    std::vector<std::string> others;
    for (const auto& file : files) {
        if (fs::path(file).filename().string().rfind("QAN_", 0) != 0) others.push_back(file);
    }
    return sorted(others);
}

const double kNow = static_cast<double>(std::time(nullptr));

using Uploads = LogUploadTest;

TEST_F(Uploads, EveryOperationIsRefusedBeforeSetUp) {
    captureUploads();
    using Op = std::function<void(QANMacLogUpload&, Result&)>;
    const Op ops[] = {
        [](auto& u, auto& r) { u.uploadLogWithTag("t", "s", 0, kNow, into(r)); },
        [](auto& u, auto& r) { u.uploadMainLogsWithTag("t", "s", 0, kNow, into(r)); },
        [](auto& u, auto& r) { u.uploadAllLogsWithTag("t", "s", 0, kNow, {}, into(r)); },
        [](auto& u, auto& r) {
            u.saveLog(std::nullopt, {},
                      [&r](bool ok, const std::optional<std::string>& zip, const QANError& e) {
                          EXPECT_FALSE(zip);
                          EXPECT_EQ(e, (QANError{"QANMacLogUpload", -1, "Not initialized"}));
                          r = {ok, e.message};
                      });
        },
    };
    for (const auto& op : ops) {
        Result result;
        op(*upload_, result);
        EXPECT_EQ(result.success, false);
        EXPECT_TRUE(result.message == "SDK not init" || result.message == "Not initialized");
    }
    EXPECT_TRUE(uploads_.empty());
    EXPECT_TRUE(
        logged("[QANMacLogUpload] Error: Not initialized! Please call "
               "setupWithDeviceId:appId:appKey: first."));
}

TEST_F(Uploads, SetUpStartsTheServiceOnceAndTheDeviceIdCanChangeAnyTime) {
    upload_->updateDeviceId("early");
    upload_->setupWithDeviceId(std::nullopt, "app-id", "app-key");
    EXPECT_TRUE(logged("deviceId(sentu) is empty on setup"));
    EXPECT_EQ(upload_->guidForGHLog(), "");
    auto config = GHLogSDK::sharedInstance().config();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appId(), "app-id");
    EXPECT_EQ(config->autoUploadLimit()->times(), 1);
    EXPECT_EQ(config->autoUploadLimit()->timeInterval(), 60);

    upload_->setupWithDeviceId("other", "x", "y");
    EXPECT_TRUE(logged("Already initialized, ignore duplicate setup."));
    EXPECT_EQ(GHLogSDK::sharedInstance().config()->appId(), "app-id");

    struct Case {
        std::optional<std::string> value;
        std::string held;
        bool logs;
    } cases[] = {{"dev-2", "dev-2", true},
                 {"dev-2", "dev-2", false},
                 {"", "dev-2", false},
                 {std::nullopt, "dev-2", false},
                 {"dev-3", "dev-3", true}};
    for (const auto& c : cases) {
        const size_t before = lines().size();
        upload_->updateDeviceId(c.value);
        EXPECT_EQ(upload_->guidForGHLog(), c.held);
        EXPECT_EQ(lines().size() > before, c.logs) << c.value.value_or("(none)");
    }
    EXPECT_TRUE(logged("[QANMacLogUpload] deviceId 已更新为: dev-3"));
    EXPECT_EQ(upload_->whitelistForAutoUploadTags(), std::vector<std::string>{"qan_use_debug"});
}

TEST_F(Uploads, UploadsAreRefusedWithAClearErrorWhileNoEndpointIsConfigured) {
    setUpUpload();
    const fs::path mainDir = logsDir("com.velmora.qanmac") / "log_main";
    writeFile(mainDir / "a.log");
    Result result;
    upload_->uploadMainLogsWithTag("t", "s", kNow - 60, kNow, into(result));
    EXPECT_EQ(result.success, false);
    EXPECT_EQ(result.message, GHLogSDK::kNoEndpointMessage);
}

TEST_F(Uploads, DefaultLoggerFilesOfTheRangeAreUploaded) {
    setUpUpload();
    captureUploads();
    QANMacLog::sharedInstance()->log(QANMacLogLevelInfo, "Test", __FILE__, __func__, __LINE__,
                                     "a line worth uploading");
    Result result;
    upload_->uploadLogWithTag("t", "s", kNow - 3600, kNow + 3600, into(result));
    EXPECT_EQ(result.success, true) << result.message;
    ASSERT_EQ(uploads_.size(), 1u);
    ASSERT_FALSE(uploads_[0].empty());
    const std::string mainDir = (logsDir("com.velmora.qanmac") / "log_main").string();
    for (const auto& file : uploads_[0]) {
        EXPECT_EQ(file.rfind(mainDir, 0), 0u) << file;
        EXPECT_EQ(file.find(".mmap"), std::string::npos) << file;
    }
}

TEST_F(Uploads, MainLogDirectoriesContributeTheirValidFilesOfTheRange) {
    setUpUpload();
    captureUploads();
    const fs::path main = logsDir("com.velmora.qanmac") / "log_main";
    const fs::path loader =
        logsDir("com.velmora.qanmac.engine") / "com.velmora.qanmac.engine" / "log_app_loader";
    writeFile(main / "m.log");
    writeFile(main / "QAN.mmap3");
    writeFile(main / "empty.log", "");
    writeFile(loader / "sub" / "l.log");

    struct Case {
        double start, end;
        std::optional<std::vector<std::string>> uploaded;
        std::string message;
    } cases[] = {
        {kNow - 60, kNow,
         std::vector<std::string>{(loader / "sub" / "l.log").string(), (main / "m.log").string()},
         "ok"},
        {1000, 2000, std::nullopt, "No valid files to upload."},
    };
    for (const auto& c : cases) {
        uploads_.clear();
        Result result;
        upload_->uploadMainLogsWithTag("t", "s", c.start, c.end, into(result));
        EXPECT_EQ(result.success, true);
        EXPECT_EQ(result.message, c.message);
        if (c.uploaded) {
            ASSERT_EQ(uploads_.size(), 1u);
            EXPECT_EQ(withoutLoggerFiles(uploads_[0]), *c.uploaded);
        } else {
            EXPECT_TRUE(uploads_.empty());
        }
    }
    EXPECT_TRUE(logged("Main log directory does not exist and will be ignored"));
}

TEST_F(Uploads, AllLogsTakeGivenAndRegisteredPathsButNothingOutsideTheProductFolders) {
    setUpUpload();
    captureUploads();
    const fs::path support = supportDir("com.velmora.qanmac");
    const fs::path plain = support / "plain";    // no mmap caches: every valid entry
    const fs::path cached = support / "cached";  // mmap caches: time-filtered files
    const fs::path registered = support / "registered";
    const fs::path outside = root_.path() / "outside";
    writeFile(plain / "p.log");
    writeFile(plain / "empty.log", "");
    writeFile(plain / "inner" / "i.log");
    writeFile(cached / "QAN.mmap3");
    writeFile(cached / "deep" / "c.log");
    writeFile(registered / "r.log");
    writeFile(outside / "o.log");
    fs::create_symlink(outside / "o.log", plain / "sneaky.log");
    upload_->addExtraFilePath(registered.string());
    upload_->addExtraFilePath(outside.string());

    Result result;
    upload_->uploadAllLogsWithTag("t", "s", kNow - 60, kNow,
                                  {plain.string(), cached.string(), (outside / "o.log").string(),
                                   (support / "missing").string()},
                                  into(result));
    EXPECT_EQ(result.success, true) << result.message;
    ASSERT_EQ(uploads_.size(), 1u);
    // Besides the loggers' own files (covered above), and only files: direct sub-directories
    // are valid paths but are not packed.
    EXPECT_EQ(
        withoutLoggerFiles(uploads_[0]),
        (std::vector<std::string>{(cached / "deep" / "c.log").string(), (plain / "p.log").string(),
                                  (registered / "r.log").string()}));
    for (const char* line :
         {"Extra path provided does not exist and will be ignored",
          "contains mmap files. Applying time filter.",
          "does not contain mmap files. Including all contents.", "Skipping invalid single path",
          "Refusing registered path outside", "Tessel directory"}) {
        EXPECT_TRUE(logged(line)) << line;
    }
}

TEST_F(Uploads, ServerRequestedUploadsGetTheProductsExtraFilesInOrder) {
    setUpUpload();
    const fs::path registered = supportDir("com.velmora.qanmac") / "registered";
    writeFile(registered / "r.log");
    writeFile(registered / "QAN.mmap3");
    writeFile(registered / "empty.log", "");
    upload_->addExtraFilePath(registered.string());
    upload_->addExtraFilePath((root_.path() / "outside").string());
    writeFile(root_.path() / "outside" / "o.log");

    const fs::path tmp = qan::paths::tmp();
    writeFile(tmp / "qan_mac.log", "");  // stray files count even when empty
    writeFile(root_.path() / "target.err");
    fs::create_symlink(root_.path() / "target.err", tmp / "qanservice.err");
    writeFile(qan::paths::shared() / "QANUninstaller.log");

    const fs::path engine = logsDir("com.velmora.qanmac.engine") / "com.velmora.qanmac.engine";
    writeFile(engine / "top.log");
    writeFile(engine / "log_app_loader" / "a.log");
    writeFile(engine / "log_app_loader" / "deeper" / "too_deep.log");
    const fs::path wine =
        logsDir("com.velmora.qanmac.wine.engine") / "com.velmora.qanmac.wine.engine";
    writeFile(wine / "qan_wine.log", "");
    writeFile(wine / "log_wine" / "w.log");
    const fs::path product = logsDir("com.velmora.qanmac");
    writeFile(product / "com.velmora.qanmac.helper" / "log_x" / "h.log");
    writeFile(product / "not.a.component" / "log_x" / "n.log");
    writeFile(product / "QANInstallation.log");
    writeFile(supportDir("com.velmora.qanmac.engine") / "crash_logs" / "crash.txt");
    writeFile(supportDir("com.velmora.qanmac.engine") / "aosp_hang_logs" / "hang.txt");

    const std::vector<std::string> expected{
        (registered / "r.log").string(),
        (tmp / "qan_mac.log").string(),
        (qan::paths::shared() / "QANUninstaller.log").string(),
        (engine / "log_app_loader" / "a.log").string(),
        (engine / "top.log").string(),
        (wine / "qan_wine.log").string(),
        (wine / "log_wine" / "w.log").string(),
        (product / "com.velmora.qanmac.helper" / "log_x" / "h.log").string(),
        (product / "QANInstallation.log").string(),
        (supportDir("com.velmora.qanmac.engine") / "crash_logs" / "crash.txt").string(),
        (supportDir("com.velmora.qanmac.engine") / "aosp_hang_logs" / "hang.txt").string(),
    };
    auto files = upload_->extraFilesForGHLogReport();
    // Within one folder the order of entries is the file system's; compare per group.
    ASSERT_EQ(files.size(), expected.size());
    std::sort(files.begin() + 3, files.begin() + 5);
    EXPECT_EQ(files, expected);
}

}  // namespace
}  // namespace qanlogupload::testing
