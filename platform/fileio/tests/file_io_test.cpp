#include "qan/fileio/file_io.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;
using qan::fileio::AtomicWriteOptions;
using qan::fileio::ReadOutcome;
using qan::fileio::readWholeFile;
using qan::fileio::writeFileAtomically;

namespace {

std::string contentsOf(const fs::path& file) {
    std::string text, error;
    EXPECT_EQ(readWholeFile(file, text, error), ReadOutcome::Read) << error;
    return text;
}

// Nothing but the named entries: a failed write leaves no temporary behind.
void expectOnlyEntries(const fs::path& folder, std::size_t count) {
    std::size_t found = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++found;
    EXPECT_EQ(found, count) << folder;
}

TEST(FileIo, WritesReplaceWholeFilesWithTheRequestedMode) {
    qan::testsupport::TestRoot root;
    const fs::path file = root.path() / "a" / "b" / "record.json";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "first", error)) << error;
    ASSERT_TRUE(writeFileAtomically(file, std::string(100000, 'x'), error,
                                    AtomicWriteOptions{.mode = 0644}))
        << error;
    EXPECT_EQ(contentsOf(file), std::string(100000, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    expectOnlyEntries(file.parent_path(), 1);
}

TEST(FileIo, FailedWritesKeepTheOldFileAndLeaveNoTemporary) {
    qan::testsupport::TestRoot root;
    const fs::path work = root.path() / "work";
    fs::create_directory(work);
    std::string error;

    // No folder creation asked for: a missing folder is an error.
    EXPECT_FALSE(writeFileAtomically(work / "missing" / "f", "x", error,
                                     AtomicWriteOptions{.createFolder = false}));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(work / "missing"));

    // The rename cannot replace a folder: the folder and its contents stay.
    const fs::path folder = work / "target";
    fs::create_directories(folder / "inside");
    error.clear();
    EXPECT_FALSE(writeFileAtomically(folder, "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    expectOnlyEntries(work, 1);
}

TEST(FileIo, ReadsTellMissingFromFailed) {
    qan::testsupport::TestRoot root;
    const struct {
        const char* name;
        ReadOutcome expected;
    } cases[] = {{"absent", ReadOutcome::Missing},
                 {"folder", ReadOutcome::Failed},
                 {"empty", ReadOutcome::Read}};
    fs::create_directory(root.path() / "folder");
    std::ofstream(root.path() / "empty").close();
    for (const auto& c : cases) {
        std::string text = "stale", error;
        EXPECT_EQ(readWholeFile(root.path() / c.name, text, error), c.expected) << c.name;
        if (c.expected == ReadOutcome::Read) EXPECT_EQ(text, "") << c.name;
        if (c.expected == ReadOutcome::Failed) EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
