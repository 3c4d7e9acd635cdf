#include "StoreFixture.h"
#include "tessel/ExpireDate.h"

namespace tessel::testing {
namespace {

class StoreExpiryTest : public StoreTest {};

// A value as stored while expiry is on: the bytes, then the due date.
std::string stamped(const std::string& value, uint32_t dueDate) {
    std::string bytes = value;
    bytes.append(reinterpret_cast<const char*>(&dueDate), sizeof(dueDate));
    return bytes;
}

constexpr uint32_t kLatest = 0xFFFFFFFF;

TEST(ExpireDateTest, DueDateFromDuration) {
    const struct {
        uint32_t duration;
        uint32_t now;
        uint32_t expected;
    } cases[] = {
        {0, 1000, ExpireNever},         {3600, 1000, 4600},    {kLatest - 1000, 1000, kLatest},
        {kLatest - 999, 1000, kLatest},  // would wrap to 0: saturates instead
        {kLatest, 1700000000, kLatest}, {1, kLatest, kLatest},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expireDateFromDuration(c.duration, c.now), c.expected)
            << c.duration << " from " << c.now;
    }
    EXPECT_FALSE(isExpired(ExpireNever, kLatest));
    EXPECT_TRUE(isExpired(1000, 1000));
    EXPECT_FALSE(isExpired(1001, 1000));
}

TEST_F(StoreExpiryTest, SwitchingOnStampsEveryKeyWithOneDueDate) {
    const struct {
        const char* name;
        uint32_t duration;
    } cases[] = {{"hour", 3600}, {"never", 0}, {"beyondTheEndOfTime", kLatest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto kv = open(c.name);
        for (const char* key : {"a", "b", "c"}) {
            ASSERT_TRUE(put(*kv, key, std::string("value-") + key));
        }
        const uint32_t before = sequence(c.name);
        const uint32_t from = getCurrentTimeInSecond();
        ASSERT_TRUE(kv->enableAutoKeyExpire(c.duration));
        const uint32_t to = getCurrentTimeInSecond();
        EXPECT_EQ(sequence(c.name), before + 1);
        EXPECT_EQ(metaField(c.name, 104) & 1, 1u);
        const uint32_t due = kv->getExpireTimeForKey("a");
        EXPECT_GE(due, expireDateFromDuration(c.duration, from));
        EXPECT_LE(due, expireDateFromDuration(c.duration, to));
        for (const char* key : {"a", "b", "c"}) {
            EXPECT_EQ(kv->getExpireTimeForKey(key), due) << key;
            EXPECT_EQ(get(*kv, key), std::string("value-") + key);
        }
        kv.reset();
        auto again = open(c.name);
        EXPECT_TRUE(again->isExpirationEnabled());
        EXPECT_EQ(get(*again, "b"), "value-b");
    }
}

TEST_F(StoreExpiryTest, SwitchingOnForANewStoreWritesOnlyTheRecord) {
    auto kv = open("new");
    ASSERT_TRUE(kv->enableAutoKeyExpire(60));
    EXPECT_EQ(readFile(dataPath("new")), Bytes(DEFAULT_MMAP_SIZE, 0));
    EXPECT_EQ(metaField("new", 4), 4u);
    EXPECT_EQ(sequence("new"), 1u);
    EXPECT_EQ(metaField("new", 104), 1u);

    ASSERT_TRUE(kv->enableAutoKeyExpire(120));
    EXPECT_EQ(sequence("new"), 1u) << "a second switch only changes the default duration";
}

TEST_F(StoreExpiryTest, ExpiredKeyReadsAsAbsentAndIsRemovedOnTheWay) {
    auto kv = open("due");
    ASSERT_TRUE(kv->enableAutoKeyExpire(0));
    const uint32_t now = getCurrentTimeInSecond();
    ASSERT_TRUE(put(*kv, "past", stamped("p", now)));
    ASSERT_TRUE(put(*kv, "never", stamped("n", ExpireNever)));
    ASSERT_TRUE(put(*kv, "later", stamped("l", kLatest)));

    EXPECT_EQ(kv->getExpireTimeForKey("past"), now) << "a due date is reported, not acted on";
    EXPECT_EQ(get(*kv, "past"), "");
    EXPECT_EQ(get(*kv, "never"), "n");
    EXPECT_EQ(kv->getExpireTimeForKey("never"), ExpireNever);
    EXPECT_EQ(get(*kv, "later"), "l");

    const std::vector<Item> items = parseRegion(region("due"));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), (Item{"past", ""})) << "a removal record is appended";
    kv.reset();
    auto again = open("due");
    EXPECT_EQ(again->getExpireTimeForKey("past"), ExpireNever);
    EXPECT_EQ(get(*again, "never"), "n");
}

TEST_F(StoreExpiryTest, ExpiredKeysAreDroppedBeforeACompaction) {
    auto kv = open("drop");
    ASSERT_TRUE(kv->enableAutoKeyExpire(0));
    ASSERT_TRUE(put(*kv, "stale", stamped("s", 1)));
    ASSERT_TRUE(put(*kv, "fresh", stamped("f", ExpireNever)));
    ASSERT_TRUE(put(*kv, "big", stamped(pageOf('b'), ExpireNever)));  // needs room: compacts

    std::vector<std::string> keys;
    for (const Item& item : parseRegion(region("drop"))) {
        keys.push_back(item.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"fresh", "big"}));
}

TEST_F(StoreExpiryTest, SwitchingOffRestoresValuesWithoutDueDates) {
    auto kv = open("off");
    ASSERT_TRUE(put(*kv, "a", "plain"));
    ASSERT_TRUE(kv->enableAutoKeyExpire(3600));
    ASSERT_TRUE(put(*kv, "b", stamped("added", ExpireNever)));
    const uint32_t before = sequence("off");
    ASSERT_TRUE(kv->disableAutoKeyExpire());
    EXPECT_EQ(sequence("off"), before + 1);
    EXPECT_EQ(metaField("off", 104), 0u);
    EXPECT_FALSE(kv->isExpirationEnabled());
    EXPECT_EQ(kv->getExpireTimeForKey("a"), ExpireNever);

    const std::vector<Item> expected = {{"a", "plain"}, {"b", "added"}};
    std::vector<Item> items = parseRegion(region("off"));
    std::sort(items.begin(), items.end(), [](auto& x, auto& y) { return x.key < y.key; });
    EXPECT_EQ(items, expected);
}

struct CompareCase {
    const char* name;
    std::string first;
    std::string second;
    bool isDataHolder;
    bool appends;
};

class CompareBeforeSetTest : public StoreExpiryTest,
                             public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareBeforeSetTest, UnchangedValuesAreNotWrittenAgain) {
    const CompareCase& c = GetParam();
    auto kv = open("cbs", TesselMultiProcess);
    ASSERT_TRUE(kv->enableCompareBeforeSet());
    ASSERT_TRUE(
        kv->setDataForKey(TesselBuffer(c.first.data(), c.first.size()), "k", c.isDataHolder));
    const size_t before = kv->actualSize();
    ASSERT_TRUE(
        kv->setDataForKey(TesselBuffer(c.second.data(), c.second.size()), "k", c.isDataHolder));
    EXPECT_EQ(kv->actualSize() > before, c.appends);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CompareBeforeSetTest,
    ::testing::Values(CompareCase{"SameString", "hello", "hello", true, false},
                      CompareCase{"OtherString", "hello", "world", true, true},
                      CompareCase{"SameRawBytes", "\x01\x02", "\x01\x02", false, false},
                      CompareCase{"LongerRawBytes", "\x01\x02", "\x01\x02\x03", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreExpiryTest, CompareBeforeSetIsRefusedWithExpiryOrEncryption) {
    auto plain = open("plain");
    ASSERT_TRUE(plain->enableCompareBeforeSet());
    ASSERT_TRUE(plain->enableAutoKeyExpire(10));
    EXPECT_FALSE(plain->isCompareBeforeSetEnabled()) << "expiry switches it off";
    EXPECT_FALSE(plain->enableCompareBeforeSet());
    EXPECT_FALSE(plain->disableCompareBeforeSet());

    auto encrypted = open("encrypted", TesselSingleProcess, "secret");
    EXPECT_FALSE(encrypted->enableCompareBeforeSet());
    EXPECT_FALSE(encrypted->isCompareBeforeSetEnabled());
}

TEST_F(StoreExpiryTest, EncryptedStoreStampsAndFiltersToo) {
    auto kv = open("crypt", TesselSingleProcess, "secret");
    ASSERT_TRUE(put(*kv, "large", std::string(300, 'L')));
    ASSERT_TRUE(put(*kv, "small", "s"));
    ASSERT_TRUE(kv->enableAutoKeyExpire(kLatest));
    EXPECT_EQ(kv->getExpireTimeForKey("large"), kLatest);
    ASSERT_TRUE(put(*kv, "stale", stamped("x", 1)));
    EXPECT_EQ(get(*kv, "stale"), "");
    kv.reset();
    auto again = open("crypt", TesselSingleProcess, "secret");
    EXPECT_EQ(get(*again, "large"), std::string(300, 'L'));
    EXPECT_EQ(get(*again, "small"), "s");
    ASSERT_TRUE(again->disableAutoKeyExpire());
    EXPECT_EQ(get(*again, "large"), std::string(300, 'L'));
}

}  // namespace
}  // namespace tessel::testing
