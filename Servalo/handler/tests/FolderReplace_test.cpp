#include "Servalo/Handler/FolderReplace.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "test_files.h"

namespace servalo::handler {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FolderReplace, ReplacesTheWholeTarget) {
    qan::testsupport::TestRoot testRoot;
    const fs::path root = testRoot.path() / "w";
    writeFile(root / "src" / "a.txt", "new");
    fs::create_directory_symlink("/nonexistent", root / "src" / "link");
    writeFile(root / "dst" / "a.txt", "old");
    writeFile(root / "dst" / "stale.txt", "gone");
    std::string error;
    ASSERT_TRUE(replaceFolder(root / "src", root / "dst", error)) << error;
    EXPECT_EQ(readFile(root / "dst" / "a.txt"), "new");
    EXPECT_FALSE(fs::exists(root / "dst" / "stale.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "dst" / "link"));
    EXPECT_EQ(entriesIn(root), 2u);  // src and dst, no leftovers
}

TEST(FolderReplace, CreatesMissingParents) {
    qan::testsupport::TestRoot testRoot;
    const fs::path root = testRoot.path() / "w";
    writeFile(root / "src" / "a.txt", "new");
    std::string error;
    ASSERT_TRUE(replaceFolder(root / "src", root / "x" / "y" / "dst", error));
    EXPECT_EQ(readFile(root / "x" / "y" / "dst" / "a.txt"), "new");
}

TEST(FolderReplace, FailedCopyKeepsTheOldTargetAndLeavesNothingBehind) {
    qan::testsupport::TestRoot testRoot;
    const fs::path root = testRoot.path() / "w";
    writeFile(root / "src" / "a.txt", "new");
    ASSERT_EQ(::mkfifo((root / "src" / "pipe").c_str(), 0600), 0);
    writeFile(root / "dst" / "a.txt", "old");
    std::string error;
    EXPECT_FALSE(replaceFolder(root / "src", root / "dst", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(root / "dst" / "a.txt"), "old");
    EXPECT_EQ(entriesIn(root), 2u);
}

}  // namespace
}  // namespace servalo::handler
