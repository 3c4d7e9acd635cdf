// A finished download is put in its place in one step, or not at all.

#include "FileReplacement.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "WebTestSupport.h"

namespace {

namespace fs = std::filesystem;
using kestrom::webview::replaceFile;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Names in `folder` that start with "." (a temporary file left beside a target).
int hiddenIn(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.') ++count;
    return count;
}

class FileReplacement : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = webTestRoot() / "replace";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    fs::path folder_;
};

TEST_F(FileReplacement, ReplacesOrCreatesTheTarget) {
    for (bool existing : {true, false}) {
        const fs::path source = folder_ / "download.part";
        const fs::path target = folder_ / "setup.bin";
        write(source, "new");
        if (existing)
            write(target, "old");
        else
            fs::remove(target);
        std::string error;
        ASSERT_TRUE(replaceFile(source, target, error)) << error;
        EXPECT_EQ(readFile(target), "new");
        EXPECT_FALSE(fs::exists(source));
    }
}

TEST_F(FileReplacement, ATargetThatCannotBeReplacedStaysAsItWas) {
    const fs::path source = folder_ / "download.part";
    const fs::path target = folder_ / "in-the-way";
    write(source, "new");
    fs::create_directories(target / "inside");
    std::string error;
    EXPECT_FALSE(replaceFile(source, target, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(readFile(source), "new") << "the download is still there to clean up";
    EXPECT_EQ(hiddenIn(folder_), 0);
}

TEST_F(FileReplacement, AcrossFileSystemsTheCopyIsRenamedIntoPlace) {
    const fs::path other = "/dev/shm";
    struct stat here {
    }, there{};
    ASSERT_EQ(::stat(folder_.c_str(), &here), 0);
    ASSERT_EQ(::stat(other.c_str(), &there), 0)
        << "needs /dev/shm (a tmpfs) for a second file system";
    ASSERT_NE(here.st_dev, there.st_dev) << "/dev/shm lies on the test root's file system";
    const fs::path source = other / ("qan-replace-" + std::to_string(::getpid()));
    const fs::path target = folder_ / "setup.bin";
    write(source, "across");
    write(target, "old");
    std::string error;
    ASSERT_TRUE(replaceFile(source, target, error)) << error;
    EXPECT_EQ(readFile(target), "across");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(hiddenIn(folder_), 0);
}

}  // namespace
