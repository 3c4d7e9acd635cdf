#include "tarn/comm/mmap_file.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "capture_appender.h"
#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;
using tarn::comm::testing::CaptureTest;
using tarn::comm::testing::TakeCaptured;

class MmapFile : public CaptureTest {
  protected:
    qan::testsupport::TestRoot root_;
    boost::iostreams::mapped_file file_;
};

TEST_F(MmapFile, NewFileIsCreatedWithItsSizeInZeros) {
    const std::string path = (root_.path() / "log.mmap3").string();
    ASSERT_TRUE(OpenMmapFile(path, 153600, file_));
    EXPECT_TRUE(IsMmapFileOpenSucc(file_));
    ASSERT_EQ(file_.size(), 153600u);
    EXPECT_EQ(fs::file_size(path), 153600u);
    EXPECT_EQ(std::string(file_.data(), 16), std::string(16, '\0'));

    file_.data()[0] = 'Q';
    CloseMmapFile(file_);
    EXPECT_FALSE(IsMmapFileOpenSucc(file_));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(in.get(), 'Q');
}

TEST_F(MmapFile, ExistingFileKeepsItsOwnSize) {
    const std::string path = (root_.path() / "old.mmap3").string();
    std::ofstream(path, std::ios::binary) << std::string(4096, 'k');
    ASSERT_TRUE(OpenMmapFile(path, 153600, file_));
    EXPECT_EQ(file_.size(), 4096u);
    EXPECT_EQ(file_.data()[4095], 'k');
    EXPECT_EQ(fs::file_size(path), 4096u);
}

TEST_F(MmapFile, ExistingEmptyFileIsSizedLikeANewOne) {
    const std::string path = (root_.path() / "locked.mmap3").string();
    std::ofstream(path, std::ios::binary).close();
    ASSERT_TRUE(OpenMmapFile(path, 153600, file_));
    EXPECT_EQ(file_.size(), 153600u);
    EXPECT_EQ(fs::file_size(path), 153600u);
    EXPECT_EQ(std::string(file_.data(), 16), std::string(16, '\0'));
}

TEST_F(MmapFile, ReopeningClosesTheEarlierMapping) {
    const std::string first = (root_.path() / "a").string();
    const std::string second = (root_.path() / "b").string();
    ASSERT_TRUE(OpenMmapFile(first, 100, file_));
    ASSERT_TRUE(OpenMmapFile(second, 200, file_));
    EXPECT_EQ(file_.size(), 200u);
}

TEST_F(MmapFile, BadRequestsAreRefusedAndLeaveNoFile) {
    const std::string dir = root_.path().string();
    struct Case {
        std::string path;
        size_t size;
    };
    const Case cases[] = {
        {"", 100},
        {dir + "/zero", 0},
        {dir + "/" + std::string(5000, 'p'), 100},
        {std::string(dir + "/nul").append(1, '\0').append("x"), 100},
        {dir + "/missing/dir/file", 100},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(OpenMmapFile(c.path, c.size, file_)) << c.path.size();
        EXPECT_FALSE(IsMmapFileOpenSucc(file_));
    }
    EXPECT_FALSE(fs::exists(root_.path() / "zero"));
    EXPECT_FALSE(fs::exists(root_.path() / "nul"));
}

TEST_F(MmapFile, BoostErrorsBecomeFatalRecords) {
    relogger_SetLevel(kLevelFatal);
    EXPECT_FALSE(OpenMmapFile((root_.path() / "missing/dir/file").string(), 100, file_));
    auto records = TakeCaptured();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, kLevelFatal);
    EXPECT_EQ(records[0].tag, "tarn::comm");
    EXPECT_EQ(records[0].function, "throw_exception");
    EXPECT_EQ(records[0].text.rfind("boost exception:", 0), 0u);

    relogger_SetLevel(kLevelNone);
    EXPECT_FALSE(OpenMmapFile((root_.path() / "missing/dir/file").string(), 100, file_));
    EXPECT_TRUE(TakeCaptured().empty());
}

TEST(MmapAttributes, ProtectionIsANoOp) { EXPECT_TRUE(setAttrProtectionNone("/nonexistent")); }

}  // namespace
