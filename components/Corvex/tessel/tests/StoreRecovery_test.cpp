#include <functional>
#include <map>
#include <optional>
#include <random>

#include <zlib.h>

#include "StoreFixture.h"

namespace tessel::testing {
namespace {

std::optional<TesselRecoverStrategic> g_answer;
std::vector<TesselErrorType> g_handlerCalls;

TesselRecoverStrategic answerFileError(const std::string&, TesselErrorType type) {
    g_handlerCalls.push_back(type);
    return *g_answer;
}

using Corruption = std::function<void(Bytes& data, Bytes& meta)>;
using KeyValues = std::map<std::string, std::string>;

// Region layout of the prepared store: size holder, a=1 at 4, b=2 at 8 (the last compaction ends
// here, at 12), big (4096 bytes) at 12, c=3 at 4114; actual size 4118.
constexpr size_t kValueOfA = 4 + 7;
constexpr size_t kValueOfC = 4 + 4117;

struct RecoveryCase {
    const char* name;
    Corruption corrupt;
    std::optional<TesselRecoverStrategic> answer;
    KeyValues expected;
    std::vector<TesselErrorType> handlerCalls;
    bool sequenceStep;
};

class StoreRecoveryTest : public StoreTest,
                          public ::testing::WithParamInterface<std::tuple<RecoveryCase, bool>> {
  protected:
    void SetUp() override {
        auto kv = open("r");
        ASSERT_TRUE(put(*kv, "a", "1"));
        ASSERT_TRUE(put(*kv, "b", "2"));
        ASSERT_TRUE(put(*kv, "big", pageOf('x')));
        ASSERT_TRUE(put(*kv, "c", "3"));
        ASSERT_EQ(metaField("r", 28), 4118u);
        ASSERT_EQ(metaField("r", 32), 12u);
    }

    void TearDown() override {
        Tessel::unRegisterErrorHandler();
        g_handlerCalls.clear();
    }
};

TEST_P(StoreRecoveryTest, LoadsWhatTheFilesStillVouchFor) {
    const auto& [c, readOnly] = GetParam();
    Bytes data = readFile(dataPath("r"));
    Bytes meta = readFile(metaPath("r"));
    c.corrupt(data, meta);
    writeFile(dataPath("r"), data);
    writeFile(metaPath("r"), meta);
    const uint32_t sequenceBefore = sequence("r");
    g_answer = c.answer;
    if (c.answer) {
        Tessel::registerErrorHandler(answerFileError);
    }

    const TesselMode mode = readOnly ? static_cast<TesselMode>(TesselSingleProcess | TesselReadOnly)
                                     : TesselSingleProcess;
    auto kv = open("r", mode);
    for (const char* key : {"a", "b", "big", "c"}) {
        const auto expected = c.expected.find(key);
        EXPECT_EQ(get(*kv, key), expected == c.expected.end() ? "" : expected->second) << key;
    }
    EXPECT_EQ(g_handlerCalls, c.handlerCalls);
    if (readOnly) {
        EXPECT_EQ(readFile(dataPath("r")), data);
        EXPECT_EQ(readFile(metaPath("r")), meta);
        return;
    }
    EXPECT_EQ(sequence("r"), sequenceBefore + (c.sequenceStep ? 1 : 0));
    // What was loaded is what a later instance finds.
    kv.reset();
    Tessel::unRegisterErrorHandler();
    auto again = open("r");
    for (const auto& [key, value] : c.expected) {
        EXPECT_EQ(get(*again, key), value) << key;
    }
    EXPECT_TRUE(g_handlerCalls == c.handlerCalls) << "the repaired store failed its check again";
}

const KeyValues kAll = {{"a", "1"}, {"b", "2"}, {"big", std::string(4096, 'x')}, {"c", "3"}};
const KeyValues kLastCompaction = {{"a", "1"}, {"b", "2"}};

void flip(Bytes& bytes, size_t offset) { bytes[offset] ^= 0x08; }

INSTANTIATE_TEST_SUITE_P(
    Corruptions, StoreRecoveryTest,
    ::testing::Combine(::testing::Values(
                           RecoveryCase{
                               "Intact", [](Bytes&, Bytes&) {}, std::nullopt, kAll, {}, false},
                           RecoveryCase{"BadTailFallsBackToLastCompaction",
                                        [](Bytes& data, Bytes&) { flip(data, kValueOfC); },
                                        std::nullopt,
                                        kLastCompaction,
                                        {},
                                        false},
                           RecoveryCase{"BadConfirmedPartWithoutHandlerIsDiscarded",
                                        [](Bytes& data, Bytes&) { flip(data, kValueOfA); },
                                        std::nullopt,
                                        {},
                                        {},
                                        true},
                           RecoveryCase{"BadConfirmedPartDiscarded",
                                        [](Bytes& data, Bytes&) { flip(data, kValueOfA); },
                                        TesselRecoverStrategic::OnErrorDiscard,
                                        {},
                                        {TesselErrorType::CRCCheckFail},
                                        true},
                           RecoveryCase{"BadConfirmedPartRecovered",
                                        [](Bytes& data, Bytes&) { flip(data, kValueOfA); },
                                        TesselRecoverStrategic::OnErrorRecover,
                                        {{"a", "9"},
                                         {"b", "2"},
                                         {"big", std::string(4096, 'x')},
                                         {"c", "3"}},
                                        {TesselErrorType::CRCCheckFail},
                                        true},
                           RecoveryCase{"TruncatedFileFallsBackToLastCompaction",
                                        [](Bytes& data, Bytes&) { data.resize(4096); },
                                        std::nullopt,
                                        kLastCompaction,
                                        {},
                                        false},
                           RecoveryCase{"TruncatedAndBadRecoveredFromWhatFits",
                                        [](Bytes& data, Bytes&) {
                                            flip(data, kValueOfA);
                                            data.resize(4096);
                                        },
                                        TesselRecoverStrategic::OnErrorRecover,
                                        {{"a", "9"}, {"b", "2"}},
                                        {TesselErrorType::FileLength},
                                        true},
                           RecoveryCase{"SizeBeyondFileFallsBackToLastCompaction",
                                        [](Bytes& data, Bytes& meta) {
                                            std::memset(data.data(), 0xFF, 4);
                                            std::memset(meta.data() + 28, 0xFF, 4);
                                        },
                                        std::nullopt,
                                        kLastCompaction,
                                        {},
                                        false},
                           RecoveryCase{
                               "HeaderAheadOfRecordWithMatchingCRCIsTheTruth",
                               [](Bytes&, Bytes& meta) { std::memset(meta.data() + 28, 12, 1); },
                               std::nullopt,
                               kAll,
                               {},
                               false}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_ReadOnly" : "");
    });

// Files whose content is noise, some of it with a matching CRC so that it reaches the decoder:
// loading and every later operation must answer, not crash, and leave a usable store.
TEST_F(StoreTest, NoiseInEitherFileNeverCrashes) {
    const struct {
        const char* name;
        size_t regionSize;
        bool matchingCRC;
        bool noisyRecord;
    } shapes[] = {
        {"NoiseWithMatchingCRC", 3000, true, false}, {"NoiseWithWrongCRC", 3000, false, false},
        {"NoiseInTheRecordToo", 3000, true, true},   {"TinyRegion", 3, true, false},
        {"RegionFillsTheFile", 4092, true, false},
    };
    for (const auto& shape : shapes) {
        for (const std::string cryptKey : {"", "secret"}) {
            for (uint32_t seed = 1; seed <= 8; ++seed) {
                SCOPED_TRACE(std::string(shape.name) + " key=" + cryptKey + " seed " +
                             std::to_string(seed));
                const std::string id = "noise" + std::to_string(seed) + shape.name + cryptKey;
                std::mt19937 random(seed);
                Bytes data(DEFAULT_MMAP_SIZE);
                Bytes meta(DEFAULT_MMAP_SIZE, 0);
                for (uint8_t& byte : data) {
                    byte = static_cast<uint8_t>(random());
                }
                const uint32_t size = static_cast<uint32_t>(shape.regionSize);
                putU32(data, 0, size);
                if (shape.noisyRecord) {
                    for (size_t i = 0; i < 112; ++i) {
                        meta[i] = static_cast<uint8_t>(random());
                    }
                } else {
                    putU32(meta, 4, 4);
                    putU32(meta, 28, size);
                }
                if (shape.matchingCRC) {
                    putU32(
                        meta, 0,
                        static_cast<uint32_t>(crc32(0, data.data() + 4, static_cast<uInt>(size))));
                }
                writeFile(dataPath(id), data);
                writeFile(metaPath(id), meta);

                auto kv = open(id, TesselSingleProcess, cryptKey);
                for (const std::string& key : kv->allKeys()) {
                    get(*kv, key);
                }
                get(*kv, "absent");
                kv->getExpireTimeForKey("absent");
                EXPECT_TRUE(put(*kv, "after", "noise"));
                EXPECT_EQ(get(*kv, "after"), "noise");
                kv->trim();
                kv.reset();
                auto again = open(id, TesselSingleProcess, cryptKey);
                EXPECT_EQ(get(*again, "after"), "noise");
            }
        }
    }
}

}  // namespace
}  // namespace tessel::testing
