#include "StorvaneCore/QANPageDataDiskCache.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class PageCacheTest : public ::testing::Test {
  protected:
    storvane::testing::StoreTestEnvironment env;
    QANPageDataDiskCache cache{env.root.path() / "cache" / "PageDataCache"};
};

TEST_F(PageCacheTest, SavedDataComesBackFromItsFile) {
    const nlohmann::json data = {{"components", {{{"card_id", "Banner"}}}}, {"n", 3}};
    cache.saveData(data, "QANHomePage_main");
    cache.flush();
    EXPECT_TRUE(cache.hasCacheForKey("QANHomePage_main"));
    EXPECT_EQ(cache.filePathForKey("QANHomePage_main"),
              env.root.path() / "cache/PageDataCache/QANHomePage_main.json");
    EXPECT_EQ(cache.loadDataForKey("QANHomePage_main"), data);
    EXPECT_TRUE(env.logs.contains(2, "写入缓存成功: key=QANHomePage_main"));
    EXPECT_TRUE(env.logs.contains(2, "命中磁盘缓存: key=QANHomePage_main"));

    cache.removeCacheForKey("QANHomePage_main");
    cache.flush();
    EXPECT_FALSE(cache.hasCacheForKey("QANHomePage_main"));
    EXPECT_EQ(cache.loadDataForKey("QANHomePage_main"), std::nullopt);
}

TEST_F(PageCacheTest, KeysBecomeOneFileName) {
    EXPECT_EQ(cache.filePathForKey("rank/1"), cache.filePathForKey("rank:1"));
    EXPECT_EQ(cache.filePathForKey(R"(a\b*c?d"e<f>g|h)").filename(), "a_b_c_d_e_f_g_h.json");
    EXPECT_EQ(cache.filePathForKey("..").parent_path(), cache.cacheDirectoryPath());
    EXPECT_EQ(cache.filePathForKey("../../x").parent_path(), cache.cacheDirectoryPath());
    EXPECT_EQ(cache.filePathForKey(""), fs::path());
}

TEST_F(PageCacheTest, RefusesWhatIsNotAJsonObject) {
    cache.saveData(nlohmann::json::array({1, 2}), "array");
    cache.saveData({{"bad", std::string("\xff\xfe")}}, "badText");
    cache.saveData({{"bytes", nlohmann::json::binary({1, 2})}}, "bytes");
    cache.saveData({{"ok", 1}}, "");
    cache.flush();
    for (const char* key : {"array", "badText", "bytes"}) EXPECT_FALSE(cache.hasCacheForKey(key));
    EXPECT_TRUE(env.logs.contains(3, "saveData: 数据不是合法的 JSON 对象, key=badText"));
    EXPECT_TRUE(env.logs.contains(3, "saveData: 数据不是合法的 JSON 对象, key=bytes"));
}

TEST_F(PageCacheTest, FilesThatAreNotAnObjectAreNotReturned) {
    std::ofstream(cache.filePathForKey("list")) << "[1,2]";
    std::ofstream(cache.filePathForKey("torn")) << R"({"a":)";
    EXPECT_EQ(cache.loadDataForKey("list"), std::nullopt);
    EXPECT_EQ(cache.loadDataForKey("torn"), std::nullopt);
    EXPECT_TRUE(env.logs.contains(3, "缓存反序列化失败或类型不符: key=list"));
    fs::create_directories(cache.filePathForKey("folder"));
    EXPECT_EQ(cache.loadDataForKey("folder"), std::nullopt);
    EXPECT_TRUE(env.logs.contains(3, "读取缓存失败: key=folder"));
}

TEST_F(PageCacheTest, AWriteReplacesTheFileWhole) {
    cache.saveData({{"v", 1}}, "page");
    cache.saveData({{"v", std::string(100000, 'x')}}, "page");
    cache.saveData({{"v", 3}}, "page");
    cache.flush();
    EXPECT_EQ(cache.loadDataForKey("page"), (nlohmann::json{{"v", 3}}));
    for (const auto& entry : fs::directory_iterator(cache.cacheDirectoryPath())) {
        EXPECT_EQ(entry.path().extension(), ".json") << "no temporary left behind";
    }
}

TEST(QANPageDataDiskCacheFolder, AFolderThatCannotBeMadeIsLogged) {
    storvane::testing::StoreTestEnvironment env;
    std::ofstream(env.root.path() / "file") << "x";
    QANPageDataDiskCache cache(env.root.path() / "file" / "PageDataCache");
    EXPECT_TRUE(env.logs.contains(4, "创建缓存目录失败"));
    cache.saveData({{"a", 1}}, "k");
    cache.flush();
    EXPECT_TRUE(env.logs.contains(4, "写入缓存失败: key=k"));
}

}  // namespace
