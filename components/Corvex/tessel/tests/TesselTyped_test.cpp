#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "TesselApiFixture.h"
#include "tessel/Tessel.h"
#include "tessel/TesselBuffer.h"

namespace tessel {
namespace {

using testing::TesselApiTest;

enum class StoreKind { Plain, Encrypted, Expiring };

struct TypedCase {
    const char* name;
    std::function<bool(Tessel&, const std::string&)> set;
    // True when the value reads back as written.
    std::function<bool(Tessel&, const std::string&)> readsBack;
    // Bytes of the stored value (without a due date).
    size_t valueSize;
};

std::vector<TypedCase> typedCases() {
    using Strings = std::vector<std::string>;
    return {
        {"bool", [](Tessel& kv, const std::string& k) { return kv.set(true, k); },
         [](Tessel& kv, const std::string& k) { return kv.getBool(k) == true; }, 1},
        {"int32 -1", [](Tessel& kv, const std::string& k) { return kv.set(int32_t{-1}, k); },
         [](Tessel& kv, const std::string& k) { return kv.getInt32(k) == -1; }, 10},
        {"int32 127", [](Tessel& kv, const std::string& k) { return kv.set(int32_t{127}, k); },
         [](Tessel& kv, const std::string& k) { return kv.getInt32(k) == 127; }, 1},
        {"uint32 max",
         [](Tessel& kv, const std::string& k) {
             return kv.set(std::numeric_limits<uint32_t>::max(), k);
         },
         [](Tessel& kv, const std::string& k) {
             return kv.getUInt32(k) == std::numeric_limits<uint32_t>::max();
         },
         5},
        {"int64 min",
         [](Tessel& kv, const std::string& k) {
             return kv.set(std::numeric_limits<int64_t>::min(), k);
         },
         [](Tessel& kv, const std::string& k) {
             return kv.getInt64(k) == std::numeric_limits<int64_t>::min();
         },
         10},
        {"uint64 max",
         [](Tessel& kv, const std::string& k) {
             return kv.set(std::numeric_limits<uint64_t>::max(), k);
         },
         [](Tessel& kv, const std::string& k) {
             return kv.getUInt64(k) == std::numeric_limits<uint64_t>::max();
         },
         10},
        {"float", [](Tessel& kv, const std::string& k) { return kv.set(1.5f, k); },
         [](Tessel& kv, const std::string& k) { return kv.getFloat(k) == 1.5f; }, 4},
        {"double", [](Tessel& kv, const std::string& k) { return kv.set(-2.25, k); },
         [](Tessel& kv, const std::string& k) { return kv.getDouble(k) == -2.25; }, 8},
        {"string", [](Tessel& kv, const std::string& k) { return kv.set(std::string("hello"), k); },
         [](Tessel& kv, const std::string& k) {
             std::string text;
             return kv.getString(k, text) && text == "hello";
         },
         6},
        {"bytes",
         [](Tessel& kv, const std::string& k) {
             const uint8_t raw[] = {0, 1, 255};
             return kv.set(TesselBuffer(raw, sizeof(raw)), k);
         },
         [](Tessel& kv, const std::string& k) {
             const uint8_t raw[] = {0, 1, 255};
             return kv.getBytes(k) == TesselBuffer(raw, sizeof(raw));
         },
         4},
        {"string list",
         [](Tessel& kv, const std::string& k) {
             return kv.set(Strings{"a", "bc"}, k);
         },
         [](Tessel& kv, const std::string& k) {
             Strings list;
             return kv.getVector(k, list) && list == Strings{"a", "bc"};
         },
         6},
        {"date", [](Tessel& kv, const std::string& k) { return kv.set(Object(Date{1.5e9}), k); },
         [](Tessel& kv, const std::string& k) {
             return kv.getObject(k, ObjectClass::Date) == std::optional<Object>(Date{1.5e9});
         },
         8},
        {"archived map",
         [](Tessel& kv, const std::string& k) {
             return kv.set(Object(ArchivedValue(std::map<std::string, std::string>{{"x", "y"}})),
                           k);
         },
         [](Tessel& kv, const std::string& k) {
             const auto object = kv.getObject(k, ObjectClass::Archived);
             const auto* archived = object ? std::get_if<ArchivedValue>(&*object) : nullptr;
             return archived != nullptr &&
                    *archived == ArchivedValue(std::map<std::string, std::string>{{"x", "y"}});
         },
         6},
    };
}

class TesselTypedTest : public TesselApiTest, public ::testing::WithParamInterface<StoreKind> {
  protected:
    Tessel* open() {
        std::string key = "0123456789abcdef";
        Tessel* kv = Tessel::tesselWithID("typed", TesselSingleProcess,
                                          GetParam() == StoreKind::Encrypted ? &key : nullptr);
        if (kv != nullptr && GetParam() == StoreKind::Expiring) {
            kv->enableAutoKeyExpire(3600);
        }
        return kv;
    }
};

TEST_P(TesselTypedTest, EveryTypeRoundTripsAndSurvivesReopening) {
    Tessel* kv = open();
    ASSERT_NE(kv, nullptr);
    for (const auto& c : typedCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.set(*kv, c.name));
        EXPECT_TRUE(c.readsBack(*kv, c.name));
        EXPECT_EQ(kv->getValueSize(c.name, false), c.valueSize);
    }
    kv->close();

    kv = open();
    ASSERT_NE(kv, nullptr);
    for (const auto& c : typedCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.readsBack(*kv, c.name));
    }
}

// Lookups take the key's bytes as given: a view into a longer text, a key with a NUL inside.
TEST_P(TesselTypedTest, KeysAreLookedUpByExactlyTheirBytes) {
    Tessel* kv = open();
    ASSERT_NE(kv, nullptr);
    const std::string withNul("a\0b", 3);
    ASSERT_TRUE(kv->set(int32_t{1}, "a"));
    ASSERT_TRUE(kv->set(int32_t{2}, "ab"));
    ASSERT_TRUE(kv->set(int32_t{3}, "abc"));
    ASSERT_TRUE(kv->set(int32_t{4}, withNul));

    const std::string text = std::string("abcd") + withNul;
    struct Case {
        std::string_view key;
        int32_t expected;  // 0: absent
    };
    const Case cases[] = {
        {std::string_view(text).substr(0, 1), 1}, {std::string_view(text).substr(0, 2), 2},
        {std::string_view(text).substr(0, 3), 3}, {std::string_view(text).substr(0, 4), 0},
        {std::string_view(text).substr(4, 3), 4}, {std::string_view(text).substr(4, 2), 0},
        {std::string_view(text).substr(1, 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        bool found = false;
        EXPECT_EQ(kv->getInt32(c.key, 0, &found), c.expected);
        EXPECT_EQ(found, c.expected != 0);
        EXPECT_EQ(kv->containsKey(c.key), c.expected != 0);
        EXPECT_EQ(kv->getValueSize(c.key, false), c.expected != 0 ? 1u : 0u);
    }
}

// A key the dictionary could not count is refused; one at the limit is kept and loads again.
TEST_P(TesselTypedTest, KeysPastTheLongestAreRefused) {
    Tessel* kv = open();
    ASSERT_NE(kv, nullptr);
    const std::string longest(Tessel::kMaxKeyLength, 'k');
    for (size_t length : {Tessel::kMaxKeyLength + 1, size_t{UINT16_MAX}, size_t{UINT16_MAX} + 1}) {
        SCOPED_TRACE(length);
        const std::string tooLong(length, 'k');
        EXPECT_FALSE(kv->set(int32_t{1}, tooLong));
        EXPECT_FALSE(kv->set(std::string("text"), tooLong));
        EXPECT_FALSE(kv->containsKey(tooLong));
    }
    ASSERT_TRUE(kv->set(int32_t{2}, longest));
    ASSERT_TRUE(kv->set(int32_t{3}, "short"));
    kv->close();

    kv = open();
    ASSERT_NE(kv, nullptr);
    EXPECT_EQ(kv->getInt32(longest), 2);
    EXPECT_EQ(kv->getInt32("short"), 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, TesselTypedTest,
                         ::testing::Values(StoreKind::Plain, StoreKind::Encrypted,
                                           StoreKind::Expiring),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                             switch (info.param) {
                                 case StoreKind::Plain:
                                     return "Plain";
                                 case StoreKind::Encrypted:
                                     return "Encrypted";
                                 case StoreKind::Expiring:
                                     return "Expiring";
                             }
                             return "Unknown";
                         });

using TesselTypedAccessTest = TesselApiTest;

// The expiry switch lives in the store's record: an instance learns it only when it loads, and
// a setter may be the very first access.
TEST_F(TesselTypedAccessTest, AFirstSetIntoAReopenedExpiringStoreCarriesADueDate) {
    for (const auto& c : typedCases()) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("expiring ") + c.name;
        Tessel* kv = Tessel::tesselWithID(id, TesselSingleProcess);
        ASSERT_NE(kv, nullptr);
        ASSERT_TRUE(kv->enableAutoKeyExpire(3600));
        kv->close();

        kv = Tessel::tesselWithID(id, TesselSingleProcess);
        ASSERT_NE(kv, nullptr);
        ASSERT_TRUE(c.set(*kv, c.name));
        // Sizes and reads see the value without its last 4 bytes: a value stored without a due
        // date comes back cut short.
        EXPECT_EQ(kv->getValueSize(c.name, false), c.valueSize);
        EXPECT_TRUE(c.readsBack(*kv, c.name));
        kv->close();
    }
}

TEST_F(TesselTypedAccessTest, HasValueTellsWhetherTheKeyWasFound) {
    Tessel* kv = Tessel::tesselWithID("flags");
    ASSERT_NE(kv, nullptr);
    ASSERT_TRUE(kv->set(int32_t{7}, "present"));
    struct Case {
        const char* key;
        bool preset;
        bool expected;
    };
    const Case cases[] = {
        {"present", false, true}, {"present", true, true}, {"absent", true, false},
        {"absent", false, false}, {"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.preset ? " preset" : ""));
        bool hasValue = c.preset;
        const int32_t value = kv->getInt32(c.key, -5, &hasValue);
        EXPECT_EQ(hasValue, c.expected);
        EXPECT_EQ(value, c.expected ? 7 : -5);
    }
}

TEST_F(TesselTypedAccessTest, SizesAndCopiesTheStoredPayload) {
    Tessel* kv = Tessel::tesselWithID("sizes");
    ASSERT_NE(kv, nullptr);
    ASSERT_TRUE(kv->set(std::string("hello"), "text"));
    ASSERT_TRUE(kv->set(int32_t{300}, "number"));

    EXPECT_EQ(kv->getValueSize("text", true), 5u);
    EXPECT_EQ(kv->getValueSize("text", false), 6u);
    EXPECT_EQ(kv->getValueSize("number", true), 2u);
    EXPECT_EQ(kv->getValueSize("absent", true), 0u);

    struct Case {
        const char* key;
        int32_t room;
        int32_t expected;
        std::string copied;
    };
    const Case cases[] = {
        {"text", 10, 5, "hello"}, {"text", 4, -1, ""},  {"number", 10, 2, "\xAC\x02"},
        {"absent", 10, -1, ""},   {"text", -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " room " + std::to_string(c.room));
        std::string buffer(10, '#');
        EXPECT_EQ(kv->writeValueToBuffer(c.key, buffer.data(), c.room), c.expected);
        EXPECT_EQ(buffer.substr(0, c.copied.size()), c.copied);
        EXPECT_EQ(buffer.substr(c.copied.size()), std::string(10 - c.copied.size(), '#'));
    }
}

TEST_F(TesselTypedAccessTest, ANullCStringRemovesTheKey) {
    Tessel* kv = Tessel::tesselWithID("nulls");
    ASSERT_NE(kv, nullptr);
    ASSERT_TRUE(kv->set("value", "key"));
    EXPECT_TRUE(kv->set(static_cast<const char*>(nullptr), "key"));
    EXPECT_FALSE(kv->containsKey("key"));
    EXPECT_FALSE(kv->set(int32_t{1}, ""));
}

TEST_F(TesselTypedAccessTest, ListsEnumeratesAndRemovesKeys) {
    Tessel* kv = Tessel::tesselWithID("keys");
    ASSERT_NE(kv, nullptr);
    for (const char* key : {"a", "b", "c"}) {
        ASSERT_TRUE(kv->set(true, key));
    }
    auto keys = kv->allKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(kv->count(), 3u);
    EXPECT_TRUE(kv->containsKey("b"));
    EXPECT_FALSE(kv->containsKey("z"));

    std::vector<std::string> seen;
    kv->enumerateKeys([&seen](const std::string& key, bool& stop) {
        seen.push_back(key);
        stop = true;
    });
    EXPECT_EQ(seen.size(), 1u);

    const size_t sizeBefore = kv->actualSize();
    EXPECT_TRUE(kv->removeValuesForKeys({"x", "y"}));
    EXPECT_EQ(kv->actualSize(), sizeBefore);

    EXPECT_TRUE(kv->removeValuesForKeys({"a", "b", "missing"}));
    EXPECT_EQ(kv->allKeys(), std::vector<std::string>{"c"});
    EXPECT_LT(kv->actualSize(), sizeBefore);
    kv->close();
    EXPECT_EQ(Tessel::tesselWithID("keys")->allKeys(), std::vector<std::string>{"c"});
}

TEST_F(TesselTypedAccessTest, AReadOnlyStoreRefusesBulkWrites) {
    Tessel* writable = Tessel::tesselWithID("frozen");
    ASSERT_NE(writable, nullptr);
    ASSERT_TRUE(writable->set(true, "a"));
    ASSERT_TRUE(writable->set(true, "b"));
    writable->close();

    Tessel* frozen = Tessel::tesselWithID("frozen", TesselSingleProcess | TesselReadOnly);
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->removeValuesForKeys({"a", "b"}));
    Tessel* other = Tessel::tesselWithID("other");
    ASSERT_TRUE(other->set(true, "c"));
    EXPECT_EQ(frozen->importFrom(other), 0u);
    auto keys = frozen->allKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TesselTypedAccessTest, ImportCopiesValuesWithTheTargetsExpiry) {
    Tessel* expiring = Tessel::tesselWithID("expiring");
    Tessel* plain = Tessel::tesselWithID("plain");
    ASSERT_NE(expiring, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(expiring->enableAutoKeyExpire(3600));
    ASSERT_TRUE(expiring->set(int32_t{1}, "n"));
    ASSERT_TRUE(expiring->set(std::string("x"), "s"));

    EXPECT_EQ(plain->importFrom(expiring), 2u);
    EXPECT_EQ(plain->getInt32("n"), 1);
    EXPECT_EQ(plain->getValueSize("n", false), 1u);
    std::string text;
    EXPECT_TRUE(plain->getString("s", text));
    EXPECT_EQ(text, "x");

    Tessel* target = Tessel::tesselWithID("target");
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->enableAutoKeyExpire(60));
    EXPECT_EQ(target->importFrom(plain), 2u);
    EXPECT_NE(target->getExpireTimeForKey("n"), 0u);
    EXPECT_EQ(target->getInt32("n"), 1);
    EXPECT_EQ(plain->importFrom(nullptr), 0u);
}

}  // namespace
}  // namespace tessel
