#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

#include <gtest/gtest.h>

#include "QANMacLogUpload/QANMacLogUpload.h"
#include "log_upload_fixture.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace qanlogupload::testing {
namespace {

struct Entry {
    std::string name;
    zip_uint16_t encryption;
};

std::vector<Entry> zipEntries(const fs::path& zipPath) {
    std::vector<Entry> entries;
    int err = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, i, 0, &st);
        entries.push_back({st.name, st.encryption_method});
    }
    zip_close(archive);
    return entries;
}

class SaveLog : public LogUploadTest {
  protected:
    struct Outcome {
        std::vector<std::pair<std::string, double>> progress;
        std::optional<bool> success;
        std::optional<std::string> zipPath;
        QANError error;
    };

    Outcome save(const std::optional<std::string>& password, bool panel) {
        auto outcome = std::make_shared<Outcome>();
        upload_->saveLog(
            password,
            [outcome](const std::string& path, double fraction) {
                outcome->progress.emplace_back(path, fraction);
            },
            [outcome](bool ok, const std::optional<std::string>& zip, const QANError& error) {
                outcome->success = ok;
                outcome->zipPath = zip;
                outcome->error = error;
            },
            panel);
        runMainUntil([&] { return outcome->success.has_value(); });
        return *outcome;
    }

    static std::string stampOf(const std::string& zipPath) {
        const std::string name = fs::path(zipPath).stem().string();  // log_<stamp>
        return name.substr(4);
    }
};

TEST_F(SaveLog, ArchivesTheMainLogFolderAndReportsProgressOnTheMainThread) {
    setUpUpload();
    const auto outcome = save(std::nullopt, false);
    ASSERT_EQ(outcome.success, true) << outcome.error.message;
    ASSERT_TRUE(outcome.zipPath);
    EXPECT_EQ(fs::path(*outcome.zipPath).parent_path(), qan::paths::cacheHome());
    EXPECT_TRUE(fs::is_regular_file(*outcome.zipPath));
    const std::string stamp = stampOf(*outcome.zipPath);

    ASSERT_GE(outcome.progress.size(), 2u);
    EXPECT_EQ(outcome.progress[0], std::make_pair("mainlog_" + stamp, 1.0));
    EXPECT_EQ(outcome.progress.back(), std::make_pair(*outcome.zipPath, 1.0));
    for (const auto& entry : zipEntries(*outcome.zipPath)) {
        EXPECT_EQ(entry.name.rfind("mainlog_" + stamp + "/", 0), 0u) << entry.name;
        EXPECT_EQ(entry.encryption, ZIP_EM_NONE);
    }
    EXPECT_FALSE(fs::exists(qan::paths::cacheHome() / ("qanmaclogupload_tmp_" + stamp)));
}

TEST_F(SaveLog, ExtraFilesGetUniqueNamesAndAPasswordEncryptsEveryEntry) {
    setUpUpload();
    const fs::path support = supportDir("com.velmora.qanmac");
    for (const char* dir : {"one", "two", "three"}) {
        writeFile(support / dir / "a.log", dir);
        upload_->addExtraFilePath((support / dir / "a.log").string());
    }
    upload_->addExtraFilePath((support / "gone.log").string());

    const auto outcome = save("s3cret", false);
    ASSERT_EQ(outcome.success, true) << outcome.error.message;
    const auto entries = zipEntries(*outcome.zipPath);
    std::set<std::string> extraNames;
    for (const auto& e : entries) {
        EXPECT_EQ(e.encryption, ZIP_EM_AES_256) << e.name;
        if (e.name.find('/') == std::string::npos) extraNames.insert(e.name);
    }
    EXPECT_EQ(extraNames, (std::set<std::string>{"a.log", "a(1).log", "a(2).log"}));
    // Main folder plus four extra paths: five steps before the archive's own progress.
    std::vector<double> steps;
    for (const auto& [path, fraction] : outcome.progress) {
        if (path != *outcome.zipPath) steps.push_back(fraction);
    }
    EXPECT_EQ(steps, (std::vector<double>{0.2, 0.4, 0.6, 0.8, 1.0}));
    EXPECT_TRUE(logged("Extra file not found: " + (support / "gone.log").string()));
}

TEST_F(SaveLog, TheSavePanelDecidesWhereTheArchiveEndsUp) {
    setUpUpload();
    struct Case {
        const char* what;
        std::optional<fs::path> chosen;  // none: the user cancels
        bool delivered;                  // the archive is at the chosen place
    } cases[] = {
        {"confirmed", root_.path() / "out" / "analysis.zip", true},
        {"confirmed over an older file", root_.path() / "out" / "old.zip", true},
        {"cancelled", std::nullopt, false},
        {"unwritable place", root_.path() / "no" / "such" / "dir" / "x.zip", false},
    };
    fs::create_directories(root_.path() / "out");
    writeFile(root_.path() / "out" / "old.zip", "older");
    for (const auto& c : cases) {
        std::optional<std::string> proposed;
        upload_->setSavePanel(
            [&](const std::string& name, const std::string& type) -> std::optional<std::string> {
                proposed = name;
                EXPECT_EQ(type, "zip");
                if (!c.chosen) return std::nullopt;
                return c.chosen->string();
            });
        const auto outcome = save(std::nullopt, true);
        ASSERT_EQ(outcome.success, true) << c.what;
        ASSERT_TRUE(proposed) << c.what;
        EXPECT_EQ(*proposed, "qanAnalysis_" + stampOf(*outcome.zipPath) + ".zip") << c.what;
        if (c.delivered) {
            EXPECT_FALSE(zipEntries(*c.chosen).empty()) << c.what;
            EXPECT_FALSE(fs::exists(*outcome.zipPath)) << c.what;
        } else {
            EXPECT_TRUE(fs::is_regular_file(*outcome.zipPath)) << c.what << ": the only copy stays";
        }
        fs::remove(*outcome.zipPath);
    }
    EXPECT_TRUE(logged("Copy analysis.zip failed"));
}

}  // namespace
}  // namespace qanlogupload::testing
