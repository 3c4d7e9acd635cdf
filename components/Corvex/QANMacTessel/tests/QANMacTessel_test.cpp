#include "QANMacTessel/QANMacTessel.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "tessel/libTessel/Tessel.h"
#include "tessel/libTessel/TesselHandler.h"

namespace {

class FacadeTest : public FacadeStateTest {
  protected:
    void SetUp() override {
        Tessel::initializeTessel((root_.path() / "kv").string(), TesselLogInfo);
        facade_ = std::make_unique<QANMacTessel>(Tessel::tesselWithID("facade"));
        ASSERT_NE(facade_->tessel(), nullptr);
    }

    std::unique_ptr<QANMacTessel> facade_;
};

// Every setter, called with the given key and a sample value.
std::vector<std::function<bool(QANMacTessel&, const QANMacTessel::Key&)>> allSetters() {
    return {
        [](QANMacTessel& t, const QANMacTessel::Key& k) {
            return t.setObject(tessel::Object{std::string("o")}, k);
        },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setBool(true, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setInt32(-7, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setUInt32(7, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setInt64(-1LL << 40, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setUInt64(1ULL << 40, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setFloat(1.5F, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setDouble(2.5, k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) { return t.setString("s", k); },
        [](QANMacTessel& t, const QANMacTessel::Key& k) {
            return t.setDate(tessel::Date{1.7e9}, k);
        },
        [](QANMacTessel& t, const QANMacTessel::Key& k) {
            return t.setData(tessel::Bytes{1, 2, 3}, k);
        },
    };
}

TEST_F(FacadeTest, MissingKeyNeverReachesTheStore) {
    const std::vector<QANMacTessel::Key> missing = {std::nullopt, std::string()};
    for (const auto& key : missing) {
        for (const auto& set : allSetters()) {
            EXPECT_FALSE(set(*facade_, key));
        }
        EXPECT_EQ(facade_->getInt32ForKey(key, 42), 42);
        EXPECT_TRUE(facade_->getBoolForKey(key, true));
        EXPECT_EQ(facade_->getStringForKey(key, std::string("d")), "d");
        EXPECT_EQ(facade_->getObjectOfClass(tessel::ObjectClass::String, key), std::nullopt);
        facade_->removeValueForKey(key);
    }
    EXPECT_EQ(facade_->tessel()->count(), 0U);
}

TEST_F(FacadeTest, ValuesRoundTripAndAbsentKeysAnswerTheTableDefaults) {
    for (const auto& set : allSetters()) {
        EXPECT_TRUE(set(*facade_, std::string("k")));
    }
    ASSERT_TRUE(facade_->setBool(true, std::string("bool")));
    ASSERT_TRUE(facade_->setInt64(-1LL << 40, std::string("i64")));
    ASSERT_TRUE(facade_->setString("text", std::string("str")));
    ASSERT_TRUE(facade_->setData(tessel::Bytes{9, 8}, std::string("data")));
    EXPECT_TRUE(facade_->getBoolForKey(std::string("bool")));
    EXPECT_EQ(facade_->getInt64ForKey(std::string("i64")), -1LL << 40);
    EXPECT_EQ(facade_->getStringForKey(std::string("str")), "text");
    EXPECT_EQ(facade_->getDataForKey(std::string("data")), (tessel::Bytes{9, 8}));

    const QANMacTessel::Key absent = std::string("absent");
    EXPECT_FALSE(facade_->getBoolForKey(absent));
    EXPECT_EQ(facade_->getInt32ForKey(absent), 0);
    EXPECT_EQ(facade_->getUInt64ForKey(absent), 0U);
    EXPECT_EQ(facade_->getDoubleForKey(absent), 0.0);
    EXPECT_EQ(facade_->getStringForKey(absent), std::nullopt);
    EXPECT_EQ(facade_->getDateForKey(absent), std::nullopt);
    EXPECT_EQ(facade_->getDataForKey(absent), std::nullopt);
    EXPECT_EQ(facade_->getInt32ForKey(absent, 5), 5);

    facade_->removeValueForKey(std::string("str"));
    EXPECT_EQ(facade_->getStringForKey(std::string("str")), std::nullopt);
}

TEST(FacadeWithoutStore, RefusesWritesAndAnswersTheCallersDefault) {
    QANMacTessel facade(nullptr);
    for (const auto& set : allSetters()) {
        EXPECT_FALSE(set(facade, std::string("k")));
    }
    EXPECT_EQ(facade.getInt32ForKey(std::string("k"), 7), 7);
    EXPECT_EQ(facade.getStringForKey(std::string("k")), std::nullopt);
    EXPECT_EQ(facade.getObjectOfClass(tessel::ObjectClass::Data, std::string("k")), std::nullopt);
}

// A store whose log hook fails while an archived value is being decoded: the failure leaves
// the store instead of being handled there.
class ThrowingOnDecodeHandler : public TesselHandler {
  public:
    unsigned answeredMessages() const override { return Log; }
    void tesselLogWithLevel(TesselLogLevel, const std::string&, int, const std::string&,
                            const std::string& message) override {
        if (message.find("unarchiver") != std::string::npos) {
            throw std::runtime_error("decoder gave up");
        }
    }
};

TEST_F(FacadeTest, UndecodableObjectEntryIsRemovedOnlyWhenDecodingRaises) {
    struct Case {
        const char* name;
        bool decoderRaises;
        bool keptAfterwards;
    };
    const Case cases[] = {
        {"store answers none itself", false, true},
        {"store raises", true, false},
    };
    // Stored with its length 2 in front, which reads as the double tag without its eight bytes.
    const tessel::Bytes broken = {0x00, 0x00};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(facade_->setData(broken, std::string("obj")));
        if (c.decoderRaises) {
            Tessel::registerHandler(std::make_shared<ThrowingOnDecodeHandler>());
        }
        EXPECT_EQ(facade_->getObjectOfClass(tessel::ObjectClass::Archived, std::string("obj")),
                  std::nullopt);
        Tessel::unregiserHandler();
        EXPECT_EQ(facade_->tessel()->containsKey("obj"), c.keptAfterwards);
    }
    // The next write starts clean.
    ASSERT_TRUE(
        facade_->setObject(tessel::Object{tessel::ArchivedValue{int64_t{5}}}, std::string("obj")));
    auto value = facade_->getObjectOfClass(tessel::ObjectClass::Archived, std::string("obj"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(std::get<int64_t>(std::get<tessel::ArchivedValue>(*value)), 5);
}

}  // namespace
