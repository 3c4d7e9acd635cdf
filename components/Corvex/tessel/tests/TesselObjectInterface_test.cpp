#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TesselApiFixture.h"
#include "qan/defaults/defaults.h"
#include "tessel/StorePath.h"
#include "tessel/libTessel/Tessel.h"

namespace {

namespace fs = std::filesystem;

// Records what the store tells its handler.
class RecordingHandler : public TesselHandler {
  public:
    explicit RecordingHandler(unsigned answered, TesselRecoverStrategic answer)
        : m_answered(answered), m_answer(answer) {}

    unsigned answeredMessages() const override { return m_answered; }

    void tesselLogWithLevel(TesselLogLevel, const std::string&, int, const std::string&,
                            const std::string& message) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_logLines.push_back(message);
    }
    TesselRecoverStrategic onTesselCRCCheckFail(const std::string& mmapID) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_crcFailures.push_back(mmapID);
        return m_answer;
    }

    bool logged(const std::string& text) {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& line : m_logLines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> crcFailures() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_crcFailures;
    }

  private:
    unsigned m_answered;
    TesselRecoverStrategic m_answer;
    std::mutex m_mutex;
    std::vector<std::string> m_logLines;
    std::vector<std::string> m_crcFailures;
};

class TesselObjectInterfaceTest : public tessel::testing::TesselLibraryTest {
  protected:
    std::string m_base = dir("base");
};

TEST_F(TesselObjectInterfaceTest, SharesOneInstancePerIdentifierAndRoot) {
    ASSERT_EQ(Tessel::initializeTessel(m_base), m_base);
    auto first = Tessel::tesselWithID("a", tessel::Bytes{'k', '1'});
    auto second = Tessel::tesselWithID("a", tessel::Bytes{'k', '2'});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->cryptKey(), (tessel::Bytes{'k', '1'}));
    EXPECT_EQ(first->mmapKey(), "a");

    auto elsewhere = Tessel::tesselWithID("a", dir("elsewhere"));
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(elsewhere->mmapKey(), tessel::md5(dir("elsewhere") + "/a"));

    EXPECT_EQ(Tessel::tesselWithID(""), nullptr);
    EXPECT_EQ(Tessel::nameSpace(dir("elsewhere"))->tesselWithID("a"), elsewhere);
}

TEST_F(TesselObjectInterfaceTest, RefusesInstancesBeforeInitialisation) {
    EXPECT_EQ(Tessel::tesselWithID("early"), nullptr);
    EXPECT_EQ(Tessel::defaultNameSpace(), nullptr);
}

TEST_F(TesselObjectInterfaceTest, DefaultStoreLivesInTheBasePath) {
    Tessel::initializeTessel(m_base);
    auto kv = Tessel::defaultTessel();
    ASSERT_NE(kv, nullptr);
    EXPECT_TRUE(kv->setInt32(1, "x"));
    kv->sync();
    EXPECT_TRUE(fs::exists(m_base + "/tessel.default"));
    EXPECT_TRUE(fs::exists(m_base + "/tessel.default.crc"));
    EXPECT_EQ(Tessel::version(), "v2.2.4");
    EXPECT_GT(Tessel::pageSize(), 0u);
}

TEST_F(TesselObjectInterfaceTest, ObjectGettersSetTheFoundFlag) {
    Tessel::initializeTessel(m_base);
    auto kv = Tessel::tesselWithID("objects");
    ASSERT_NE(kv, nullptr);
    ASSERT_TRUE(kv->setString("x", "text"));
    ASSERT_TRUE(kv->setDate(tessel::Date{12.5}, "when"));
    ASSERT_TRUE(kv->setData(tessel::Bytes{1, 2}, "blob"));
    struct Case {
        const char* key;
        bool preset;
        bool expected;
    };
    for (const Case& c : {Case{"text", false, true}, Case{"text", true, true},
                          Case{"absent", true, false}, Case{"absent", false, false}}) {
        SCOPED_TRACE(std::string(c.key) + (c.preset ? " preset" : ""));
        bool hasValue = c.preset;
        const auto text = kv->getStringForKey(c.key, std::string("fallback"), &hasValue);
        EXPECT_EQ(hasValue, c.expected);
        EXPECT_EQ(text, c.expected ? "x" : "fallback");
    }
    bool hasValue = false;
    EXPECT_EQ(kv->getDateForKey("when", std::nullopt, &hasValue), tessel::Date{12.5});
    EXPECT_TRUE(hasValue);
    EXPECT_EQ(kv->getDataForKey("blob", std::nullopt, &hasValue), (tessel::Bytes{1, 2}));
    EXPECT_TRUE(hasValue);

    EXPECT_TRUE(kv->setObject(std::nullopt, "text"));
    EXPECT_FALSE(kv->containsKey("text"));
}

TEST_F(TesselObjectInterfaceTest, MigratesAUserDefaultsDomain) {
    Tessel::initializeTessel(m_base);
    using qan::defaults::Array;
    using qan::defaults::Value;
    qan::defaults::Dictionary domain;
    domain["a"] = "x";
    domain["b"] = std::int64_t{3};
    domain["c"] = 2.5;
    domain["d"] = Array{Value(std::int64_t{1})};
    domain["e"] = Array{Value("p"), Value("q")};
    ASSERT_TRUE(qan::defaults::Defaults::save("com.velmora.tessel.test", domain));
    const auto loaded = qan::defaults::Defaults::load("com.velmora.tessel.test");
    ASSERT_TRUE(loaded);

    auto kv = Tessel::tesselWithID("migrated");
    ASSERT_NE(kv, nullptr);
    EXPECT_EQ(kv->migrateFromUserDefaultsDictionaryRepresentation(loaded.value()), 4u);
    EXPECT_EQ(kv->getStringForKey("a"), "x");
    EXPECT_EQ(kv->getInt64ForKey("b"), 3);
    EXPECT_EQ(kv->getDoubleForKey("c"), 2.5);
    EXPECT_FALSE(kv->containsKey("d"));
    EXPECT_EQ(kv->getObjectOfClass(tessel::ObjectClass::Archived, "e"),
              tessel::Object(tessel::ArchivedValue(std::vector<std::string>{"p", "q"})));
    EXPECT_EQ(kv->migrateFromUserDefaultsDictionaryRepresentation({}), 0u);
}

TEST_F(TesselObjectInterfaceTest, ClosingKeepsTheDataAndDropsTheSharedInstance) {
    Tessel::initializeTessel(m_base);
    std::weak_ptr<Tessel> closed;
    {
        auto kv = Tessel::tesselWithID("closing");
        ASSERT_NE(kv, nullptr);
        kv->setInt32(5, "n");
        kv->close();
        closed = kv;
    }
    EXPECT_TRUE(closed.expired());
    auto reopened = Tessel::tesselWithID("closing");
    EXPECT_EQ(reopened->getInt32ForKey("n"), 5);
}

// An object closed while still held shares the store with the newer object for it; letting the
// old one go must leave the newer one working.
TEST_F(TesselObjectInterfaceTest, AnOldHolderLettingGoLeavesTheNewerObjectWorking) {
    Tessel::initializeTessel(m_base);
    auto old = Tessel::tesselWithID("shared-core");
    ASSERT_NE(old, nullptr);
    old->setInt32(1, "n");
    old->close();
    auto newer = Tessel::tesselWithID("shared-core");
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(newer, old);
    old.reset();
    EXPECT_TRUE(newer->setInt32(2, "n"));
    EXPECT_EQ(newer->getInt32ForKey("n"), 2);
}

TEST_F(TesselObjectInterfaceTest, RemovingAStoreCutsOffItsHolders) {
    Tessel::initializeTessel(m_base);
    auto closedButHeld = Tessel::tesselWithID("removed");
    ASSERT_NE(closedButHeld, nullptr);
    closedButHeld->close();
    auto held = Tessel::tesselWithID("removed");
    ASSERT_NE(held, nullptr);
    held->setInt32(5, "n");
    EXPECT_TRUE(Tessel::removeStorage("removed", std::string()));
    EXPECT_EQ(held->cppInstance(), nullptr);
    EXPECT_EQ(closedButHeld->cppInstance(), nullptr);
    EXPECT_FALSE(held->setInt32(6, "n"));
    EXPECT_EQ(held->getInt32ForKey("n", -1), -1);
    EXPECT_FALSE(Tessel::checkExist("removed", TesselSingleProcess));

    auto fresh = Tessel::tesselWithID("removed");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_FALSE(fresh->containsKey("n"));
}

TEST_F(TesselObjectInterfaceTest, IdleInstancesAreClosedUnlessHeld) {
    Tessel::initializeTessel(m_base);
    auto held = Tessel::tesselWithID("held");
    std::weak_ptr<Tessel> idle = Tessel::tesselWithID("idle");
    ASSERT_NE(held, nullptr);
    ASSERT_FALSE(idle.expired());

    // No idle time at all: every instance that only the registry holds is a candidate.
    Tessel::enableAutoCleanUp(0);
    for (int i = 0; i < 200 && !idle.expired(); ++i) {
        Tessel::tryAutoCleanUpInstances();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(idle.expired());
    EXPECT_EQ(Tessel::tesselWithID("held"), held);
    EXPECT_NE(held->cppInstance(), nullptr);
}

TEST_F(TesselObjectInterfaceTest, TheTimerClosesIdleInstancesByItself) {
    Tessel::initializeTessel(m_base);
    std::weak_ptr<Tessel> idle = Tessel::tesselWithID("idle");
    Tessel::enableAutoCleanUp(0);
    // The first firing queues the instance, a later one closes it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!idle.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(idle.expired());
}

TEST_F(TesselObjectInterfaceTest, HandlerReceivesLogLinesAndDecidesOnDamagedData) {
    for (const auto answer :
         {TesselRecoverStrategic::OnErrorRecover, TesselRecoverStrategic::OnErrorDiscard}) {
        SCOPED_TRACE(static_cast<int>(answer));
        const std::string id = answer == TesselRecoverStrategic::OnErrorRecover ? "kept" : "lost";
        auto handler = std::make_shared<RecordingHandler>(
            TesselHandler::Log | TesselHandler::CRCCheckFail, answer);
        Tessel::initializeTessel(m_base, TesselLogInfo, handler);
        Tessel::registerHandler(handler);
        {
            auto kv = Tessel::tesselWithID(id);
            ASSERT_NE(kv, nullptr);
            kv->setInt32(42, "answer");
            kv->close();
        }
        EXPECT_TRUE(handler->logged("prepare to load " + id));

        // Damage the size holder in front of the items (a continuation byte stays one), so
        // that neither the current nor the last confirmed checksum matches.
        {
            std::fstream file(tessel::mappedKVPathWithID(id),
                              std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(5);
            const char byte = static_cast<char>(file.get());
            file.seekp(5);
            file.put(static_cast<char>(byte ^ 0x01));
        }
        auto kv = Tessel::tesselWithID(id);
        ASSERT_NE(kv, nullptr);
        const bool recovered = kv->containsKey("answer");
        EXPECT_EQ(handler->crcFailures(), std::vector<std::string>{id});
        EXPECT_EQ(recovered, answer == TesselRecoverStrategic::OnErrorRecover);
        kv->close();
        Tessel::unregiserHandler();
    }
}

TEST_F(TesselObjectInterfaceTest, TerminationFlushesAndEndsTheRegistry) {
    Tessel::initializeTessel(m_base);
    auto kv = Tessel::tesselWithID("last");
    ASSERT_NE(kv, nullptr);
    kv->setInt32(9, "n");
    Tessel::willTerminate();
    EXPECT_EQ(kv->cppInstance(), nullptr);
    EXPECT_EQ(kv->getInt32ForKey("n", -1), -1);
    EXPECT_EQ(Tessel::tesselWithID("last"), nullptr);
    EXPECT_TRUE(Tessel::isFileValid("last", m_base));
}

}  // namespace
