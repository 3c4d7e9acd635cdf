#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHUniqueFileName.h"
#include "GHOS_Diagnose/GHZipArchive.h"
#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Entry name -> (content read with `password`, or none when it cannot be read).
std::map<std::string, std::optional<std::string>> readZip(const fs::path& zipPath,
                                                          const char* password) {
    std::map<std::string, std::optional<std::string>> entries;
    int err = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const std::string name = zip_get_name(archive, i, 0);
        zip_file_t* file = password ? zip_fopen_index_encrypted(archive, i, 0, password)
                                    : zip_fopen_index(archive, i, 0);
        std::optional<std::string> content;
        if (file) {
            std::string text(4096, '\0');
            const auto n = zip_fread(file, text.data(), text.size());
            if (n >= 0) content = text.substr(0, static_cast<size_t>(n));
            zip_fclose(file);
        }
        entries[name] = content;
    }
    zip_close(archive);
    return entries;
}

zip_uint16_t encryptionOf(const fs::path& zipPath, const std::string& name) {
    int err = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat(archive, name.c_str(), 0, &st);
    zip_close(archive);
    return st.encryption_method;
}

class GHZipArchiveTest : public ::testing::TestWithParam<std::optional<std::string>> {
  protected:
    qan::testsupport::TestRoot root_;
};

TEST_P(GHZipArchiveTest, ArchivesRegularFilesOnlyAndEncryptsWithAPassword) {
    const fs::path work = root_.path() / "work";
    writeFile(work / "a.log", "alpha");
    writeFile(work / "sub" / "b.log", "beta");
    writeFile(root_.path() / "outside" / "secret.txt", "not for upload");
    fs::create_symlink(root_.path() / "outside" / "secret.txt", work / "link.txt");
    fs::create_directory_symlink(root_.path() / "outside", work / "linkdir");

    const fs::path zipPath = root_.path() / "out.zip";
    std::vector<std::pair<size_t, size_t>> progress;
    std::string error;
    ASSERT_TRUE(GHZipArchive::createFromDirectoryContents(
        zipPath, work, GetParam(),
        [&](size_t done, size_t total) { progress.emplace_back(done, total); }, &error))
        << error;

    const auto& password = GetParam();
    const auto entries = readZip(zipPath, password ? password->c_str() : nullptr);
    const std::map<std::string, std::optional<std::string>> expected{{"a.log", "alpha"},
                                                                     {"sub/b.log", "beta"}};
    EXPECT_EQ(entries, expected);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(size_t{2}, size_t{2}));

    if (password) {
        EXPECT_EQ(encryptionOf(zipPath, "a.log"), ZIP_EM_AES_256);
        const auto withoutPassword = readZip(zipPath, nullptr);
        EXPECT_EQ(withoutPassword.at("a.log"), std::nullopt);
        EXPECT_EQ(readZip(zipPath, "wrong").at("a.log"), std::nullopt);
    } else {
        EXPECT_EQ(encryptionOf(zipPath, "a.log"), ZIP_EM_NONE);
    }
}

INSTANTIATE_TEST_SUITE_P(Passwords, GHZipArchiveTest,
                         ::testing::Values(std::nullopt, std::optional<std::string>("s3cret")));

TEST(GHZipArchiveFailures, WritesNothingWhenThereIsNothingToArchive) {
    qan::testsupport::TestRoot root;
    fs::create_directories(root.path() / "empty");
    struct Case {
        const char* what;
        fs::path source;
    } cases[] = {{"empty folder", root.path() / "empty"}, {"missing folder", root.path() / "nope"}};
    for (const auto& c : cases) {
        const fs::path zipPath = root.path() / "out.zip";
        std::string error;
        EXPECT_FALSE(
            GHZipArchive::createFromDirectoryContents(zipPath, c.source, std::nullopt, {}, &error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(fs::exists(zipPath)) << c.what;
    }
}

TEST(GHUniqueFileName, NumbersRepeatedNamesBeforeTheExtension) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {{"a.log", "a.log", "a.log"}, {"a.log", "a(1).log", "a(2).log"}},
        {{"README", "README"}, {"README", "README(1)"}},
        {{"x.tar.gz", "x.tar.gz"}, {"x.tar.gz", "x.tar(1).gz"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> used;
        for (const auto& name : c.names) {
            used.push_back(GHUniqueFileName::make(name, [&](const std::string& n) {
                return std::find(used.begin(), used.end(), n) != used.end();
            }));
        }
        EXPECT_EQ(used, c.expected);
    }
}

}  // namespace
