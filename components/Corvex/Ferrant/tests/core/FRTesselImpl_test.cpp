#include "Ferrant/core/FRTesselImpl.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ferrant/core/FRKVStorageProtocols.h"
#include "qan/testsupport/test_root.h"
#include "tessel/Tessel.h"
#include "tessel/testing/LibraryReset.h"

namespace {

using namespace ferrant;

class FRTesselImplTest : public ::testing::Test {
  protected:
    void TearDown() override { tessel::testing::resetLibrary(); }
    qan::testsupport::TestRoot root_;
};

TEST_F(FRTesselImplTest, StoresBeforeInitialisationAndForBadNamesAreNone) {
    EXPECT_FALSE(FRTesselImpl::createKVWithName("early"));
    FRTesselFactoryImpl factory;
    factory.initializeKVStorage((root_.path() / "kv").string());
    for (const std::string& name :
         {std::string(), std::string("a/b"), std::string(".."), std::string("a\0b", 3)}) {
        EXPECT_FALSE(factory.createKVStorageWithName(name)) << name;
    }
    EXPECT_TRUE(factory.createKVStorageWithName("fine"));
}

TEST_F(FRTesselImplTest, TheFirstRootStaysAndOneNameIsOneStore) {
    FRTesselFactoryImpl factory;
    factory.initializeKVStorage((root_.path() / "first").string());
    factory.initializeKVStorage((root_.path() / "second").string());
    EXPECT_EQ(tessel::Tessel::getRootDir(), (root_.path() / "first").string());

    auto one = factory.createKVStorageWithName("shared");
    auto two = factory.createKVStorageWithName("shared");
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(one->setString("v", "k"));
    EXPECT_EQ(two->stringForKey("k"), "v");
}

TEST_F(FRTesselImplTest, TypedValues) {
    FRTesselFactoryImpl factory;
    factory.initializeKVStorage((root_.path() / "kv").string());
    auto store = factory.createKVStorageWithName("typed");
    ASSERT_TRUE(store);

    EXPECT_FALSE(store->boolForKey("missing"));
    EXPECT_FALSE(store->numberForKey("missing"));
    EXPECT_FALSE(store->objectForKey("missing"));

    EXPECT_TRUE(store->setBool(true, "b"));
    EXPECT_TRUE(store->setNumber(int64_t{-7}, "i"));
    EXPECT_TRUE(store->setNumber(2.5, "d"));
    EXPECT_TRUE(store->setData({1, 2, 3}, "data"));
    const tessel::ArchivedValue map(std::map<std::string, std::string>{{"a", "b"}});
    EXPECT_TRUE(store->setObject(map, "o"));

    EXPECT_TRUE(store->boolForKey("b"));
    EXPECT_EQ(store->numberForKey("i"), FRStoredNumber(int64_t{-7}));
    EXPECT_EQ(store->numberForKey("d"), FRStoredNumber(2.5));
    EXPECT_EQ(store->dataForKey("data"), (tessel::Bytes{1, 2, 3}));
    EXPECT_EQ(store->objectForKey("o"), map);
    EXPECT_FALSE(store->numberForKey("o"));  // an object that is no number
    EXPECT_TRUE(store->containsKey("o"));

    store->removeValuesForKeys({"b", "i"});
    EXPECT_FALSE(store->containsKey("b"));
    EXPECT_EQ(store->allKeys().size(), 3u);
    store->clearAll();
    EXPECT_TRUE(store->allKeys().empty());
}

// A factory that opens nothing and offers none of the optional calls.
struct NoStores final : TalonKVStorageFactoryProtocol {
    std::shared_ptr<TalonKVStorageProtocol> createKVStorageWithName(const std::string&) override {
        return nullptr;
    }
};

TEST(FRKVStorageMediator, AnswersFalseOrNoneWithoutAStore) {
    FRKVStorageFactoryMediator factory(std::make_shared<NoStores>());
    auto store = factory.createKVStorageWithName("n");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->storageName(), "n");
    EXPECT_FALSE(store->setString("v", "k"));
    EXPECT_FALSE(store->stringForKey("k"));
    EXPECT_FALSE(store->containsKey("k"));
    EXPECT_TRUE(store->allKeys().empty());
    store->clearAll();

    EXPECT_FALSE(FRKVStorageFactoryMediator(nullptr).createKVStorageWithName("n"));
}

TEST_F(FRTesselImplTest, FactoryMediatorInitialisesTheDefaultRoot) {
    FRKVStorageFactoryMediator factory(std::make_shared<FRTesselFactoryImpl>());
    EXPECT_NE(tessel::Tessel::getRootDir().find(root_.path().string()), std::string::npos);
    auto store = factory.createKVStorageWithName("defaults");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->setString("v", "k"));
}

}  // namespace
