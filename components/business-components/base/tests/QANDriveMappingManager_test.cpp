#include "KestromBase/QANDriveMappingManager.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BaseTestFixture.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

namespace fs = std::filesystem;
using kestrom::testing::PublicStoreTest;
using Item = QANDriveMappingItem;

class QANDriveMappingManagerTest : public PublicStoreTest {
  protected:
    void SetUp() override {
        PublicStoreTest::SetUp();
        fs::create_directories(path("games"));
        fs::create_directories(path("docs"));
    }
    void TearDown() override {
        qan::dispatch::mainLoop().runUntilIdle();
        PublicStoreTest::TearDown();
    }
    std::optional<std::string> stored() {
        return QANMacTessel::publicTessel().getStringForKey(
            std::string("wine_engine_external_drives"));
    }
    QANDriveMappingManager& drives = QANDriveMappingManager::sharedManager();
    const std::string games = path("games").string();
    const std::string docs = path("docs").string();
};

TEST_F(QANDriveMappingManagerTest, ItemBasics) {
    auto item = Item::itemWithPath("/p", "g");
    EXPECT_EQ(item->letter(), "G");
    auto copy = item->copy();
    EXPECT_EQ(*copy, *item);
    EXPECT_EQ(copy->hash(), item->hash());
    copy->setLetter(std::nullopt);
    EXPECT_EQ(copy->letter(), "");
    EXPECT_EQ(item->letter(), "G");
    EXPECT_EQ(item->description(), "<QANDriveMappingItem letter=G path=/p>");
    EXPECT_EQ(item->toDict(), (nlohmann::json{{"path", "/p"}, {"letter", "G"}}));

    const struct {
        nlohmann::json dict;
        bool ok;
        std::string letter;
    } cases[] = {
        {{{"path", "/p"}, {"letter", "h"}}, true, "H"},
        {{{"path", "/p"}, {"letter", 5}}, true, ""},
        {{{"path", "/p"}}, true, ""},
        {{{"path", ""}, {"letter", "h"}}, false, ""},
        {{{"path", 3}}, false, ""},
        {nlohmann::json::array(), false, ""},
    };
    for (const auto& c : cases) {
        auto parsed = Item::fromDict(c.dict);
        EXPECT_EQ(parsed != nullptr, c.ok) << c.dict;
        EXPECT_EQ(parsed ? parsed->letter() : "", c.letter) << c.dict;
    }
}

TEST_F(QANDriveMappingManagerTest, CommitValidation) {
    const struct {
        const char* what;
        std::vector<QANDriveMappingItemRef> items;
        QANError error;
    } cases[] = {
        {"fine", {Item::itemWithPath(games, " g "), nullptr, Item::itemWithPath(docs, "")}, {}},
        {"two letters",
         {Item::itemWithPath(games, "GH")},
         {kQANDriveMappingErrorDomain, 1001, "盘符必须为单个字母 A-Z"}},
        {"digit",
         {Item::itemWithPath(games, "1")},
         {kQANDriveMappingErrorDomain, 1001, "盘符必须为单个字母 A-Z"}},
        {"reserved",
         {Item::itemWithPath(games, "y")},
         {kQANDriveMappingErrorDomain, 1002, "盘符 Y 为系统保留，无法占用"}},
        {"letter twice",
         {Item::itemWithPath(games, "g"), Item::itemWithPath(docs, "G")},
         {kQANDriveMappingErrorDomain, 1003, "盘符 G 已被占用"}},
        {"same folder",
         {Item::itemWithPath(games, "g"), Item::itemWithPath(path("docs/..//games").string(), "h")},
         {kQANDriveMappingErrorDomain, 1006,
          "同一路径被映射多次：" + path("docs/..//games").string()}},
    };
    for (const auto& c : cases) {
        QANError error;
        EXPECT_EQ(drives.validateItemsForCommit(c.items, &error), !c.error) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    for (const char* letter : {"C", "D", "E", "Y", "Z"}) {
        QANError error;
        EXPECT_FALSE(drives.validateItemsForCommit({Item::itemWithPath(games, letter)}, &error));
        EXPECT_EQ(error.code, 1002) << letter;
    }
}

TEST_F(QANDriveMappingManagerTest, CompleteValidation) {
    const struct {
        const char* what;
        std::vector<QANDriveMappingItemRef> items;
        int64_t code;
        std::string message;
    } cases[] = {
        {"fine", {Item::itemWithPath(games, "g"), Item::itemWithPath(docs, "h")}, 0, ""},
        {"missing item", {nullptr}, 0, "item 为空"},
        {"no letter",
         {Item::itemWithPath(games, "")},
         1001,
         "路径\n" + games + "\n尚未选择盘符，请选择盘符后再保存。"},
        {"nothing chosen",
         {Item::itemWithPath("", " ")},
         1001,
         "存在未选择盘符的条目，请选择盘符或删除该条目后再保存。"},
        {"reserved", {Item::itemWithPath(games, "c")}, 1002, "盘符 C 为系统保留，无法占用"},
        {"empty path", {Item::itemWithPath("", "g")}, 1004, "路径不能为空"},
        {"gone",
         {Item::itemWithPath(path("gone").string(), "g")},
         1004,
         "路径\n" + path("gone").string() + "\n不存在或已被移除，请删除该条或重新选择有效路径。"},
        {"letter twice",
         {Item::itemWithPath(games, "g"), Item::itemWithPath(docs, "g")},
         1003,
         "盘符 G 已被占用"},
        {"folder twice",
         {Item::itemWithPath(games, "g"), Item::itemWithPath(games + "/", "h")},
         1006,
         "路径已被盘符 G 占用：" + games + "/"},
    };
    for (const auto& c : cases) {
        QANError error;
        const bool ok = drives.validateItems(c.items, &error);
        EXPECT_EQ(ok, c.message.empty()) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.message, c.message) << c.what;
    }
}

TEST_F(QANDriveMappingManagerTest, NotWritableFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the root user";
    fs::permissions(path("docs"), fs::perms::owner_read | fs::perms::owner_exec);
    QANError error;
    EXPECT_FALSE(drives.validateItems({Item::itemWithPath(docs, "g")}, &error));
    EXPECT_EQ(error.code, 1005);
    fs::permissions(path("docs"), fs::perms::owner_all);
}

TEST_F(QANDriveMappingManagerTest, StoringAndReading) {
    int notes = 0;
    auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
        kQANDriveMappingDidChangeNotification, [&](const auto&) { ++notes; });

    auto lettered = Item::itemWithPath(games, " g ");
    auto unlettered = Item::itemWithPath(docs, "");
    ASSERT_TRUE(drives.replaceAllUserMappings({lettered, unlettered}));
    EXPECT_EQ(lettered->letter(), "G");
    const auto all = drives.allUserMappings();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(*all[0], *Item::itemWithPath(games, "G"));
    EXPECT_EQ(*all[1], *Item::itemWithPath(docs, ""));
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(notes, 1);

    QANError error;
    EXPECT_FALSE(drives.replaceAllUserMappings({Item::itemWithPath(games, "Z")}, &error));
    EXPECT_EQ(error.code, 1002);
    EXPECT_EQ(drives.allUserMappings().size(), 2u);

    ASSERT_TRUE(drives.replaceAllUserMappings({}));
    EXPECT_EQ(stored(), "[]");
    qan::dispatch::mainLoop().runUntilIdle();
    EXPECT_EQ(notes, 2);
}

TEST_F(QANDriveMappingManagerTest, AvailableLettersAndDamagedStore) {
    ASSERT_TRUE(drives.replaceAllUserMappings(
        {Item::itemWithPath(games, "G"), Item::itemWithPath(docs, "H")}));
    std::vector<std::string> expected = {"A", "B", "F"};
    for (char c = 'I'; c <= 'X'; ++c) expected.emplace_back(1, c);
    EXPECT_EQ(drives.availableLetters(), expected);

    for (const char* text :
         {R"({"path":"/x","letter":"G"})", "not json", R"([{"path":""},{"letter":"Q"},7])"}) {
        QANMacTessel::publicTessel().setString(text, std::string("wine_engine_external_drives"));
        EXPECT_TRUE(drives.allUserMappings().empty()) << text;
    }
}

}  // namespace
