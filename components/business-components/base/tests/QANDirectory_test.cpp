#include "KestromBase/QANDirectory.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BaseTestFixture.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::BaseTest;

class QANDirectoryTest : public BaseTest {};

TEST_F(QANDirectoryTest, DataRootsFollowApplicationSupport) {
    const fs::path support = qan::paths::dataHome();
    EXPECT_EQ(support.string().rfind(root_.path().string(), 0), 0u);
    EXPECT_EQ(QANDirectory::getMarketApplicationSupportDir(),
              (support / "com.velmora.qanmac").string());
    EXPECT_EQ(QANDirectory::getEngineApplicationSupportDir(),
              (support / "com.velmora.qanmac.engine").string());
    EXPECT_FALSE(fs::exists(QANDirectory::getMarketApplicationSupportDir()));
}

TEST_F(QANDirectoryTest, SubDirIsCreatedAndEmptyNameCreatesNothing) {
    auto dir = QANDirectory::getMarketApplicationSupportSubDir("localApkStateDB");
    ASSERT_TRUE(dir);
    EXPECT_TRUE(fs::is_directory(*dir));
    EXPECT_EQ(*dir, QANDirectory::getMarketApplicationSupportDir() + "/localApkStateDB");

    fs::remove_all(QANDirectory::getMarketApplicationSupportDir());
    EXPECT_FALSE(QANDirectory::getMarketApplicationSupportSubDir(""));
    EXPECT_TRUE(logged("subDirName 不能为空"));
    EXPECT_FALSE(fs::exists(QANDirectory::getMarketApplicationSupportDir()));
}

TEST_F(QANDirectoryTest, SubDirNamesStayBelowTheStoreDataRoot) {
    const std::string root = QANDirectory::getMarketApplicationSupportDir();
    struct Case {
        const char* name;
        std::optional<std::string> expected;  // relative to the store data root
    };
    const Case cases[] = {
        {"QANJX", "/QANJX"},
        {"a/b", "/a/b"},
        {"/abs", "//abs"},
        {"..", std::nullopt},
        {"../escaped", std::nullopt},
        {"a/../../escaped", std::nullopt},
        {"a/..", std::nullopt},
    };
    for (const Case& c : cases) {
        auto dir = QANDirectory::getMarketApplicationSupportSubDir(c.name);
        if (!c.expected) {
            EXPECT_FALSE(dir) << c.name;
            continue;
        }
        ASSERT_TRUE(dir) << c.name;
        EXPECT_EQ(*dir, root + *c.expected) << c.name;
        EXPECT_TRUE(fs::is_directory(*dir)) << c.name;
    }
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "escaped"));
}

TEST_F(QANDirectoryTest, ErrorsOfCreateOpenDelete) {
    const std::string file = writeFile("plain", "x").string();
    const std::string missing = path("missing").string();
    const std::string dir = path("dir").string();
    fs::create_directories(path("dir/sub"));

    QANError error;
    EXPECT_FALSE(QANDirectory::createDirectoryAtPath("", &error));
    EXPECT_EQ(error, (QANError{"QANDirectoryErrorDomain", 400, "目录路径为空"}));
    EXPECT_FALSE(QANDirectory::createDirectoryAtPath(file + "/below", &error));
    EXPECT_EQ(error.code, 500);

    EXPECT_FALSE(QANDirectory::openDirectoryAtPath(file, &error));
    EXPECT_EQ(error, (QANError{"QANDirectoryErrorDomain", 400, "路径不是目录"}));
    EXPECT_FALSE(QANDirectory::openDirectoryAtPath(missing, &error));
    EXPECT_EQ(error, (QANError{"QANDirectoryErrorDomain", 404, "目录不存在"}));
    EXPECT_FALSE(QANDirectory::openDirectoryAtPath("", &error));
    EXPECT_EQ(error.code, 400);
    auto names = QANDirectory::openDirectoryAtPath(dir, &error);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::string>{"sub"});

    EXPECT_FALSE(QANDirectory::deleteDirectoryAtPath(missing, &error));
    EXPECT_EQ(error, (QANError{"QANDirectoryErrorDomain", 404, "目录不存在"}));
    EXPECT_TRUE(QANDirectory::deleteDirectoryAtPath(file, &error));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(QANDirectory::deleteDirectoryAtPath(dir));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(QANDirectory::createDirectoryAtPath(path("a/b/c").string()));
    EXPECT_TRUE(QANDirectory::createDirectoryAtPath(path("a/b/c").string()));
}

TEST_F(QANDirectoryTest, EnsureDirectoryExists) {
    const std::string file = writeFile("taken", "x").string();
    EXPECT_EQ(QANDirectory::ensureDirectoryExists(file), file);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::is_empty(file));

    const std::string fresh = path("x/y").string();
    EXPECT_EQ(QANDirectory::ensureDirectoryExists(fresh), fresh);
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_EQ(QANDirectory::ensureDirectoryExists(fresh), fresh);

    EXPECT_FALSE(QANDirectory::ensureDirectoryExists(""));
    const std::string underFile = writeFile("f", "x").string() + "/z";
    EXPECT_FALSE(QANDirectory::ensureDirectoryExists(underFile));
}

TEST_F(QANDirectoryTest, ClearKeepsHiddenEntries) {
    writeFile("c/.keep", "1");
    writeFile("c/a.txt", "1");
    writeFile("c/d/b.txt", "1");
    EXPECT_TRUE(QANDirectory::clearContentsOfDirectoryAtURL("file://" + path("c").string()));
    EXPECT_EQ(*QANDirectory::openDirectoryAtPath(path("c").string()),
              std::vector<std::string>{".keep"});

    QANError error;
    EXPECT_FALSE(QANDirectory::clearContentsOfDirectoryAtURL(path("none").string(), &error));
    EXPECT_TRUE(error);
}

TEST_F(QANDirectoryTest, ListingDescribesTheTree) {
    writeFile("t/.hidden", "zzz");
    writeFile("t/empty", "");
    writeFile("t/sub/data", "12345");
    fs::create_directories(path("t/onlyhidden"));
    writeFile("t/onlyhidden/.x", "1");

    auto object = QANDirectory::createDirectoryJsonObject(path("t").string());
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->contains(".hidden"));
    EXPECT_EQ((*object)["onlyhidden"], nlohmann::json::object());
    EXPECT_EQ((*object)["empty"]["size"], 0);
    EXPECT_EQ((*object)["sub"]["data"]["size"], 5);
    EXPECT_EQ((*object)["empty"].size(), 2u);
    const std::string created = (*object)["empty"]["createTime"];
    EXPECT_TRUE(created.empty() || (created.size() == 20 && created.back() == 'Z')) << created;

    auto first = QANDirectory::generateDirectoryJsonStringFromPath(path("t").string());
    auto second = QANDirectory::generateDirectoryJsonStringFromPath(path("t").string());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(nlohmann::json::parse(*first), *object);

    EXPECT_FALSE(QANDirectory::createDirectoryJsonObject(path("nothing").string()));
    EXPECT_TRUE(
        logged("getDirectoryStructureJsonStr.path '" + path("nothing").string() + "' is not dir."));
    EXPECT_FALSE(QANDirectory::generateDirectoryJsonStringFromPath(path("nothing").string()));
}

TEST_F(QANDirectoryTest, ListingIncludesLinksWithoutFollowingThem) {
    fs::create_directories(path("l/real"));
    fs::create_directory_symlink(path("l"), path("l/loop"));
    auto object = QANDirectory::createDirectoryJsonObject(path("l").string());
    ASSERT_TRUE(object);
    EXPECT_TRUE((*object)["loop"].contains("size"));
}

}  // namespace
