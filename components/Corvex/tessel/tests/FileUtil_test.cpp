#include "tessel/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "TestBytes.h"
#include "qan/testsupport/test_root.h"
#include "tessel/File.h"
#include "tessel/MemoryFile.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

class TesselFileUtil : public ::testing::Test {
  protected:
    std::string pathOf(const std::string& name) const { return (root.path() / name).string(); }

    static void writeText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names of the files in `dir` that start with "tessel_": left-over temporaries.
    static size_t temporaries(const std::string& dir) {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().rfind("tessel_", 0) == 0) count++;
        }
        return count;
    }

    qan::testsupport::TestRoot root;
};

TEST_F(TesselFileUtil, AtomicRenameSwapsThenDeletesTheSource) {
    struct Case {
        const char* name;
        bool targetExists;
        bool sameTarget;
    };
    for (const Case& c :
         {Case{"replace", true, false}, Case{"create", false, false}, Case{"self", true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string from = pathOf(std::string(c.name) + ".from");
        const std::string to = c.sameTarget ? from : pathOf(std::string(c.name) + ".to");
        writeText(from, "new");
        if (c.targetExists && !c.sameTarget) writeText(to, "old");
        ASSERT_TRUE(tryAtomicRename(from, to));
        EXPECT_EQ(readText(to), "new");
        EXPECT_EQ(isFileExist(from), c.sameTarget) << "only a rename onto itself keeps it";
    }
    EXPECT_FALSE(tryAtomicRename("", pathOf("x")));
    EXPECT_FALSE(tryAtomicRename(pathOf("missing"), pathOf("x")));
}

TEST_F(TesselFileUtil, CopyFileReplacesTheTargetWithoutLeftovers) {
    struct Case {
        const char* name;
        std::string content;
        const char* oldTarget;  // nullptr: no target yet
    };
    const Case cases[] = {
        {"fresh", "abc", nullptr},
        {"shorter_over_longer", "xy", "a much longer old content"},
        {"large", std::string(300000, 'L'), "old"},
        {"empty", "", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = pathOf(std::string(c.name) + ".src");
        const std::string dst = pathOf(std::string(c.name) + ".dst");
        writeText(src, c.content);
        chmod(src.c_str(), 0640);
        if (c.oldTarget) writeText(dst, c.oldTarget);
        ASSERT_TRUE(copyFile(src, dst));
        EXPECT_EQ(readText(dst), c.content);
        EXPECT_EQ(readText(src), c.content) << "the source is left as it was";
        struct stat st {};
        ASSERT_EQ(stat(dst.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(temporaries(root.path().string()), 0u);
    EXPECT_FALSE(copyFile(pathOf("missing"), pathOf("never")));
    EXPECT_FALSE(isFileExist(pathOf("never")));
    EXPECT_EQ(temporaries(root.path().string()), 0u);
}

TEST_F(TesselFileUtil, CopyFileContentWritesFromTheStartAndCutsTheTail) {
    const std::string src = pathOf("content.src");
    writeText(src, "fresh");
    const std::string byPath = pathOf("content.path");
    writeText(byPath, "stale and longer");
    ASSERT_TRUE(copyFileContent(src, byPath));
    EXPECT_EQ(readText(byPath), "fresh");

    const std::string byFD = pathOf("content.fd");
    writeText(byFD, "stale and longer");
    File target(byFD, OpenFlag::ReadWrite);
    ASSERT_EQ(lseek(target.getFd(), 0, SEEK_END), 16);
    for (bool truncate : {false, true}) {
        ASSERT_TRUE(copyFileContent(src, target.getFd(), truncate));
        EXPECT_EQ(readText(byFD), "fresh");
    }
    EXPECT_FALSE(copyFileContent(src, -1));
    EXPECT_FALSE(copyFileContent(pathOf("missing"), target.getFd()));
    EXPECT_EQ(readText(byFD), "fresh");
    EXPECT_FALSE(copyFileContent(src, pathOf("no/such/dir/file")));
}

TEST_F(TesselFileUtil, WalkListsOneLevelByKind) {
    const std::string dir = pathOf("walk");
    ASSERT_TRUE(mkPath(dir + "/sub/deeper"));
    writeText(dir + "/a.txt", "a");
    writeText(dir + "/sub/inner.txt", "b");
    fs::create_symlink(dir + "/a.txt", dir + "/link");

    struct Case {
        WalkType type;
        std::set<std::pair<std::string, int>> expected;
    };
    const Case cases[] = {
        {WalkFile, {{dir + "/a.txt", WalkFile}}},
        {WalkFolder, {{dir + "/sub", WalkFolder}}},
        {static_cast<WalkType>(WalkFile | WalkFolder),
         {{dir + "/a.txt", WalkFile}, {dir + "/sub", WalkFolder}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        for (const std::string& base : {dir, dir + "/"}) {
            std::set<std::pair<std::string, int>> seen;
            walkInDir(base, c.type,
                      [&](const std::string& path, WalkType kind) { seen.emplace(path, kind); });
            EXPECT_EQ(seen, c.expected);
        }
    }
    bool called = false;
    walkInDir(pathOf("absent"), WalkFile, [&](const std::string&, WalkType) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(TesselFileUtil, PathHelpers) {
    EXPECT_FALSE(isFileExist(""));
    EXPECT_FALSE(isFileExist(pathOf("nothing")));
    ASSERT_TRUE(mkPath(pathOf("x/y/z")));
    EXPECT_TRUE(mkPath(pathOf("x/y/z"))) << "an existing directory is fine";
    EXPECT_TRUE(isFileExist(pathOf("x/y/z")));
    writeText(pathOf("blocker"), "");
    EXPECT_FALSE(mkPath(pathOf("blocker/sub")));

    EXPECT_EQ(absolutePath(pathOf("x/y/../y/./z")), pathOf("x/y/z"));
    EXPECT_EQ(absolutePath(pathOf("x/not-yet/../q")), pathOf("x/q"));
    const fs::path previous = fs::current_path();
    fs::current_path(pathOf("x"));
    EXPECT_EQ(absolutePath("y"), pathOf("x/y"));
    fs::current_path(previous);

    writeText(pathOf("gone"), "1");
    EXPECT_TRUE(deleteFile(pathOf("gone")));
    EXPECT_FALSE(deleteFile(pathOf("gone")));
}

TEST_F(TesselFileUtil, ReadWholeFile) {
    writeText(pathOf("whole"), std::string(1000, 'w'));
    EXPECT_EQ(testing::toBytes(readWholeFile(pathOf("whole"))), testing::ByteVector(1000, 'w'));
    writeText(pathOf("empty"), "");
    EXPECT_EQ(readWholeFile(pathOf("empty")).length(), 0u);
    EXPECT_EQ(readWholeFile(pathOf("missing")).length(), 0u);
}

TEST_F(TesselFileUtil, ZeroFillWritesZerosOverTheRange) {
    const std::string path = pathOf("zero");
    writeText(path, std::string(10000, 'x'));
    File file(path, OpenFlag::ReadWrite);
    ASSERT_TRUE(zeroFillFile(file.getFd(), 3, 9000));
    const std::string content = readText(path);
    EXPECT_EQ(content.substr(0, 3), "xxx");
    EXPECT_EQ(content.substr(3, 9000), std::string(9000, '\0'));
    EXPECT_EQ(content.substr(9003), std::string(997, 'x'));
    EXPECT_FALSE(zeroFillFile(-1, 0, 1));
}

TEST_F(TesselFileUtil, DiskProbeReadsAHealthyFile) {
    MemoryFile file(pathOf("probe"), 0, false, true);
    bool readFailed = false;
    EXPECT_FALSE(isDiskOfMMAPFileCorrupted(&file, readFailed));
    EXPECT_FALSE(readFailed);
    EXPECT_TRUE(file.isFileValid());
}

}  // namespace
}  // namespace tessel
