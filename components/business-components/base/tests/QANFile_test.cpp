#include "KestromBase/QANFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BaseTestFixture.h"
#include "ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::BaseTest;
using kestrom::testing::writeZip;
using kestrom::testing::ZipItem;

class QANFileTest : public BaseTest {
  protected:
    std::string readText(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Root ignores permission bits, so unreadable files can only be made for other users.
    bool permissionsApply() const { return geteuid() != 0; }
};

TEST_F(QANFileTest, PathCheckResolvesFileUrls) {
    const fs::path file = writeFile("a b/c.txt", "hello");
    const struct {
        std::string input;
        bool ok;
        int64_t code;
    } cases[] = {
        {file.string(), true, 0},
        {"file://" + path("a%20b/c.txt").string(), true, 0},
        {"file://localhost" + path("a%20b/c.txt").string(), true, 0},
        {"file://" + path("a%20b/none").string(), false, 404},
        {path("missing").string(), false, 404},
        {"", false, 404},
        {"file://" + path("a%00b/c.txt").string(), false, 404},
    };
    for (const auto& c : cases) {
        std::string resolved;
        QANError error;
        EXPECT_EQ(QANFile::validateAndResolveFilePath(c.input, &resolved, &error), c.ok) << c.input;
        EXPECT_EQ(error.code, c.code) << c.input;
        EXPECT_EQ(c.ok ? resolved : error.message, c.ok ? file.string() : "File does not exist");
    }
}

TEST_F(QANFileTest, UnreadableFileGives403) {
    if (!permissionsApply()) GTEST_SKIP() << "permission bits do not bind the root user";
    const fs::path file = writeFile("secret", "x");
    fs::permissions(file, fs::perms::none);
    QANError error;
    EXPECT_FALSE(QANFile::isFileExistsAtPath(file.string(), &error));
    EXPECT_EQ(error, (QANError{"QANFileErrorDomain", 403, "No read permission"}));
}

TEST_F(QANFileTest, CreateOpenDelete) {
    const fs::path file = writeFile("f.txt", "content");
    QANError error;
    EXPECT_FALSE(QANFile::createFileAtPath(path("new.txt").string(), &error));
    EXPECT_EQ(error.code, 404);
    EXPECT_FALSE(fs::exists(path("new.txt")));

    EXPECT_TRUE(QANFile::createFileAtPath(file.string(), &error));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::directory_iterator(root_.path()) == fs::directory_iterator(), false);

    writeFile("g.txt", "abc");
    QANFileHandle handle = QANFile::openFileAtPath(path("g.txt").string(), &error);
    ASSERT_TRUE(handle);
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, handle.get()), 3u);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_FALSE(QANFile::openFileAtPath(path("none").string(), &error));
    EXPECT_EQ(error.code, 404);

    EXPECT_TRUE(QANFile::deleteFileAtPath("file://" + path("g.txt").string(), &error));
    EXPECT_FALSE(fs::exists(path("g.txt")));
    EXPECT_FALSE(QANFile::deleteFileAtPath(path("g.txt").string(), &error));
    EXPECT_EQ(error.code, 404);
}

TEST_F(QANFileTest, FileInfoCarriesBothDigests) {
    writeFile("d/x y.bin", "abc");
    const nlohmann::json info =
        QANFile::getFileInfoAtPath("file://" + path("d/x%20y.bin").string());
    EXPECT_EQ(info["NSFileSize"], 3);
    EXPECT_EQ(info["NSFileType"], "NSFileTypeRegular");
    EXPECT_EQ(info["NSFileSHA256"],
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(info["NSFileMD5"], "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(QANFile::getFileInfoAtPath(path("none").string()),
              (nlohmann::json{{"error", "File does not exist"}}));
    EXPECT_EQ(QANFile::getFileInfoAtPath(path("d").string()),
              (nlohmann::json{{"error", "Failed to read file data"}}));
}

TEST_F(QANFileTest, DigestsInPieces) {
    const struct {
        std::size_t size;
        const char* md5;
        const char* sha256;
    } cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // 1 MiB of zero bytes, and one byte more
        {1048576, "b6d81b360a5672d80c27430f39153e2c",
         "30e14955ebf1352266dc2ff8067e68104607e750abb9d3b36582b8af909fcb58"},
        {1048577, "9587b149ff392ca6887a05d921e73e72",
         "2cb74edba754a81d121c9db6833704a8e7d417e5b13d1a19f4a52f007d644264"},
    };
    for (const auto& c : cases) {
        const fs::path file = writeFile("m" + std::to_string(c.size), std::string(c.size, '\0'));
        EXPECT_EQ(QANFile::getFileMD5AtPath(file.string()), c.md5) << c.size;
        EXPECT_EQ(QANFile::getFileSHA256AtPath(file.string()), c.sha256) << c.size;
    }
    for (auto digest : {&QANFile::getFileMD5AtPath, &QANFile::getFileSHA256AtPath}) {
        EXPECT_FALSE(digest(path("none").string()));
        EXPECT_FALSE(digest(""));
    }
}

TEST_F(QANFileTest, ReadInPieces) {
    writeFile("ten", "0123456789");
    writeFile("empty", "");
    const struct {
        std::string path;
        std::size_t chunk;
        std::vector<std::string> pieces;  // "<nil>" for no data
    } cases[] = {
        {path("ten").string(), 4, {"0123", "4567", "89", ""}},
        {path("ten").string(), 100, {"0123456789", ""}},
        {path("ten").string(), SIZE_MAX, {"0123456789", ""}},
        {path("empty").string(), 4, {""}},
        {path("none").string(), 4, {"<nil>"}},
        {path("ten").string(), 0, {"<nil>"}},
        {root_.path().string(), 4, {"<nil>"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        std::vector<bool> ends;
        QANFile::readFileAtPath(c.path, c.chunk, [&](const auto& data, bool end) {
            pieces.push_back(data ? std::string(data->begin(), data->end()) : "<nil>");
            ends.push_back(end);
        });
        EXPECT_EQ(pieces, c.pieces) << c.path;
        ASSERT_FALSE(ends.empty());
        EXPECT_TRUE(ends.back());
        EXPECT_EQ(std::count(ends.begin(), ends.end(), true), 1);
    }
}

TEST_F(QANFileTest, SizeAndJson) {
    writeFile("s", "12345");
    writeFile("obj.json", R"({"a": 1})");
    writeFile("arr.json", "[1, 2]");
    writeFile("bad.json", "{oops");
    EXPECT_EQ(QANFile::fileSize(path("s").string()), 5u);
    EXPECT_EQ(QANFile::fileSize(path("none").string()), 0u);
    EXPECT_EQ(QANFile::fileSize(""), 0u);

    EXPECT_EQ(QANFile::parseJSONFileAtPath(path("obj.json").string()), (nlohmann::json{{"a", 1}}));
    EXPECT_FALSE(QANFile::parseJSONFileAtPath(path("arr.json").string()));
    EXPECT_TRUE(logged("错误：JSON 文件的根节点不是一个字典 (NSDictionary)，路径：" +
                       path("arr.json").string()));
    EXPECT_FALSE(QANFile::parseJSONFileAtPath(path("bad.json").string()));
    EXPECT_FALSE(QANFile::parseJSONFileAtPath(path("none.json").string()));
    EXPECT_FALSE(QANFile::parseJSONFileAtPath(root_.path().string()));
    EXPECT_TRUE(logged("错误：文件不存在于路径：" + path("none.json").string()));
}

TEST_F(QANFileTest, UnzipWritesEntriesWithModesAndLinks) {
    const fs::path archive = path("a.zip");
    ASSERT_TRUE(writeZip(archive, {{"App.app/", ""},
                                   {"App.app/Contents/MacOS/run", "#!", S_IFREG | 0755},
                                   {"App.app/Contents/Info.plist", "plist"},
                                   {"App.app/Current", "Contents", S_IFLNK | 0777}}));
    writeFile("out/keep.txt", "kept");
    writeFile("out/App.app/old.txt", "old");
    QANError error;
    ASSERT_TRUE(QANFile::unzipFileAtPath(archive.string(), path("out").string(), &error))
        << error.message;
    EXPECT_EQ(readText(path("out/App.app/Contents/Info.plist")), "plist");
    EXPECT_NE(
        fs::status(path("out/App.app/Contents/MacOS/run")).permissions() & fs::perms::owner_exec,
        fs::perms::none);
    EXPECT_EQ(fs::read_symlink(path("out/App.app/Current")), "Contents");
    EXPECT_EQ(readText(path("out/keep.txt")), "kept");
    EXPECT_EQ(readText(path("out/App.app/old.txt")), "old");
    for (const auto& item : fs::directory_iterator(path("out"))) {
        EXPECT_NE(item.path().filename().string().rfind(".qan-unzip", 0), 0u);
    }

    ASSERT_TRUE(QANFile::unzipFileAtPath(archive.string(), path("fresh/deep").string(), &error));
    EXPECT_TRUE(fs::exists(path("fresh/deep/App.app/Contents/Info.plist")));
}

TEST_F(QANFileTest, UnzipRefusesEscapesAndDamageWithoutWriting) {
    const struct {
        const char* what;
        std::vector<ZipItem> items;
    } cases[] = {
        {"parent", {{"ok.txt", "1"}, {"../evil.txt", "x"}}},
        {"nested parent", {{"ok.txt", "1"}, {"a/../../evil.txt", "x"}}},
        {"absolute", {{"ok.txt", "1"}, {"/tmp/evil.txt", "x"}}},
        {"link out", {{"ok.txt", "1"}, {"l", "..", S_IFLNK | 0777}}},
        {"absolute link", {{"ok.txt", "1"}, {"l", "/", S_IFLNK | 0777}}},
        {"write through link",
         {{"ok.txt", "1"},
          {"d", ".", S_IFLNK | 0777},
          {"d/x/", ""},
          {"e", "d/x/../..", S_IFLNK | 0777}}},
    };
    for (const auto& c : cases) {
        const fs::path archive = path(std::string(c.what) + ".zip");
        ASSERT_TRUE(writeZip(archive, c.items)) << c.what;
        const fs::path out = path(std::string("out-") + c.what);
        QANError error;
        EXPECT_FALSE(QANFile::unzipFileAtPath(archive.string(), out.string(), &error)) << c.what;
        EXPECT_EQ(error.domain, "UnzipErrorDomain") << c.what;
        EXPECT_EQ(error.code, 1003) << c.what;
        EXPECT_TRUE(fs::is_empty(out)) << c.what;
        EXPECT_FALSE(fs::exists(path("evil.txt"))) << c.what;
    }
}

TEST_F(QANFileTest, UnzipErrors) {
    const fs::path archive = path("a.zip");
    ASSERT_TRUE(writeZip(archive, {{"x.txt", "1"}}));
    writeFile("damaged.zip", "PK\x03\x04 not really a zip");
    writeFile("dest-file", "x");
    const struct {
        std::string archive;
        std::string destination;
        int64_t code;
    } cases[] = {
        {path("none.zip").string(), path("o1").string(), 1001},
        {archive.string(), path("dest-file").string(), 1002},
        {path("damaged.zip").string(), path("o2").string(), 1003},
    };
    for (const auto& c : cases) {
        QANError error;
        EXPECT_FALSE(QANFile::unzipFileAtPath(c.archive, c.destination, &error)) << c.archive;
        EXPECT_EQ(error.code, c.code) << c.archive;
        EXPECT_FALSE(error.message.empty());
    }
    EXPECT_EQ(readText(path("dest-file")), "x");
}

}  // namespace
