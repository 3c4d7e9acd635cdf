#include "StorvaneCore/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"
#include "StorvaneCore/QANMainBundle.h"
#include "ZipFixture.h"

namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
  protected:
    fs::path make(const std::string& relative, const std::string& text = "x") {
        const fs::path file = env.root.path() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    storvane::testing::StoreTestEnvironment env;
};

TEST_F(FileUtilsTest, MoveCreatesTheFolderAndReplacesTheTarget) {
    const fs::path source = make("in/a.txt", "new");
    const fs::path target = env.root.path() / "out/deep/a.txt";
    EXPECT_TRUE(FileUtils::moveFile(source, target));
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(fs::exists(source));

    // Onto an existing folder: the folder is replaced.
    const fs::path folderTarget = env.root.path() / "dir";
    make("dir/inner/file");
    EXPECT_TRUE(FileUtils::moveFile(make("b.txt", "b"), folderTarget));
    EXPECT_EQ(read(folderTarget), "b");

    EXPECT_FALSE(FileUtils::moveFile((env.root.path() / "missing").string(), target));
    EXPECT_FALSE(FileUtils::moveFile(target, ""));
    EXPECT_TRUE(env.logs.contains(4, "moveFile file path not exist"));
}

TEST_F(FileUtilsTest, CopyReplacesTheTargetEvenUnforced) {
    const fs::path source = make("src/tree/file", "copied");
    const fs::path target = env.root.path() / "dst/tree";
    make("dst/tree/old", "old");
    QANError error;
    EXPECT_TRUE(
        FileUtils::copyFile((env.root.path() / "src/tree").string(), target, false, &error));
    EXPECT_EQ(read(target / "file"), "copied");
    EXPECT_FALSE(fs::exists(target / "old"));
    EXPECT_TRUE(fs::exists(source));

    EXPECT_FALSE(FileUtils::copyFile("", target, true, &error));
    EXPECT_TRUE(env.logs.contains(2, "传入路径为空或目标路径为空或原路径不存在"));
}

TEST_F(FileUtilsTest, DeleteAndSubfolders) {
    EXPECT_TRUE(FileUtils::deleteFile((env.root.path() / "nothing").string()));
    EXPECT_TRUE(env.logs.contains(2, "文件不存在，无需删除"));
    make("tree/a/x");
    EXPECT_TRUE(FileUtils::deleteFile((env.root.path() / "tree").string()));
    EXPECT_FALSE(fs::exists(env.root.path() / "tree"));

    make("box/one/x");
    make("box/two/y");
    const fs::path kept = make("box/file");
    QANError error;
    EXPECT_TRUE(FileUtils::deleteAllSubfoldersAtPath((env.root.path() / "box").string(), &error));
    EXPECT_FALSE(fs::exists(env.root.path() / "box/one"));
    EXPECT_FALSE(fs::exists(env.root.path() / "box/two"));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(FileUtils::deleteAllSubfoldersAtPath((env.root.path() / "none").string(), &error));
    EXPECT_EQ(error.domain, "NSPOSIXErrorDomain");
    EXPECT_NE(error.code, 0);
}

TEST_F(FileUtilsTest, DirPathSafely) {
    const fs::path file = make("plain");
    EXPECT_EQ(FileUtils::getDirPathSafely(file), file.string());
    const fs::path folder = env.root.path() / "a/b/c";
    EXPECT_EQ(FileUtils::getDirPathSafely(folder), folder.string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(FileUtils::getDirPathSafely((file / "below").string()), std::nullopt);
    EXPECT_TRUE(env.logs.contains(4, "创建子目录失败"));
}

TEST_F(FileUtilsTest, Md5OfBigFiles) {
    EXPECT_EQ(FileUtils::md5ForBigFile(make("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
    const fs::path big = env.root.path() / "big";
    {
        std::ofstream out(big, std::ios::binary);
        const std::string block(8192, 'a');
        for (int i = 0; i < 3; ++i) out << block;
        out << "tail";
    }
    EXPECT_EQ(FileUtils::md5ForBigFile(big), "07540b67523c5ae8d315accefc1b4336");
    EXPECT_EQ(FileUtils::md5ForBigFile((env.root.path() / "missing").string()), std::nullopt);
}

TEST_F(FileUtilsTest, FreeSpace) {
    std::optional<int64_t> free = FileUtils::getFreeSpace();
    ASSERT_TRUE(free.has_value());
    EXPECT_GE(*free, 0);
}

TEST_F(FileUtilsTest, DeponaResourceIdsStayInsideTheResourceFolder) {
    QANMainBundle bundle("/opt/Storvane.app");
    EXPECT_EQ(FileUtils::getLocalDeponaResourcePath(bundle, "app1", "res2"),
              "/opt/Storvane.app/Contents/Resources/depona/app1/app/online/res2");
    for (const std::string bad : {std::string("../x"), std::string("a/b"), std::string(".."),
                                  std::string("a\0b", 3), std::string("")}) {
        EXPECT_EQ(FileUtils::getLocalDeponaResourcePath(bundle, "app1", bad), std::nullopt);
        EXPECT_EQ(FileUtils::getLocalDeponaResourcePath(bundle, bad, "res2"), std::nullopt);
    }
}

TEST_F(FileUtilsTest, Unzip) {
    const fs::path archive = env.root.path() / "good.zip";
    ASSERT_TRUE(kestrom::testing::writeZip(archive, {{"top/", ""}, {"top/file.txt", "inside"}}));
    const fs::path out = env.root.path() / "out";
    EXPECT_TRUE(FileUtils::unZipFile(archive, out));
    EXPECT_EQ(read(out / "top/file.txt"), "inside");

    const fs::path escaping = env.root.path() / "escape.zip";
    ASSERT_TRUE(kestrom::testing::writeZip(escaping, {{"../evil.txt", "x"}}));
    EXPECT_FALSE(FileUtils::unZipFile(escaping, out));
    EXPECT_FALSE(fs::exists(env.root.path() / "evil.txt"));
}

TEST_F(FileUtilsTest, UnzipNeedsAnArchiveAndADestination) {
    EXPECT_FALSE(FileUtils::unZipFile((env.root.path() / "none.zip").string(),
                                      (env.root.path() / "out").string()));
    EXPECT_FALSE(FileUtils::unZipFile(make("not.zip", "not a zip"), ""));
    EXPECT_FALSE(
        FileUtils::unZipFile(make("bad.zip", "not a zip"), (env.root.path() / "out").string()));
}

}  // namespace
