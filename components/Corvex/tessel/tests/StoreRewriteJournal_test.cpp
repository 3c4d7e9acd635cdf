// The journal that keeps a rewrite in place undoable: the states a writer can leave behind when
// it dies during a rewrite, built byte by byte from real store images, and what a load makes of
// them.

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

#include <zlib.h>

#include "StoreFixture.h"
#include "tessel/StorePath.h"

namespace tessel::testing {
namespace {

using KeyValues = std::map<std::string, std::string>;

constexpr size_t kCRC = 0;
constexpr size_t kSequence = 8;
constexpr size_t kActualSize = 28;

// Store images: before a compaction (A), after it (B), and after an append that followed (C).
struct Images {
    Bytes dataA, metaA, dataB, metaB, dataC, metaC;
};

const std::string kBig(3000, 'x');
const KeyValues kStateA = {{"a", "11"}, {"b", "2"}, {"c", kBig}};
const KeyValues kStateB = {{"a", "11"}, {"c", kBig}};
const KeyValues kStateC = {{"a", "11"}, {"c", kBig}, {"d", "4"}};

// A journal as a rewrite writes it: magic "TSRJ", CRC-32 of what follows the 12-byte header,
// length of the data copy, the meta record, the data file's header and region in use.
Bytes journalOf(const Bytes& meta, const Bytes& data) {
    const uint32_t length = 4 + u32At(data, 0);
    Bytes body(meta.begin(), meta.begin() + TesselMetaInfo::kRecordSize);
    body.insert(body.end(), data.begin(), data.begin() + length);
    Bytes journal(12);
    const uint32_t fields[] = {0x4A525354,
                               static_cast<uint32_t>(crc32(0, body.data(), body.size())), length};
    std::memcpy(journal.data(), fields, sizeof(fields));
    journal.insert(journal.end(), body.begin(), body.end());
    return journal;
}

struct Leftover {
    Bytes data, meta, journal;
};

// A compaction from A to B killed after its first 1500 bytes: the record still that of A, with the
// sequence step the compaction takes when it begins.
Leftover diedHalfWayThroughTheRegion(const Images& i) {
    Bytes data = i.dataA;
    std::copy(i.dataB.begin() + 4, i.dataB.begin() + 4 + 1500, data.begin() + 4);
    Bytes meta = i.metaA;
    putU32(meta, kSequence, u32At(meta, kSequence) + 1);
    return Leftover{data, meta, journalOf(i.metaA, i.dataA)};
}

struct JournalCase {
    const char* name;
    std::function<Leftover(const Images&)> make;
    KeyValues expected;
};

void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }

class StoreRewriteJournalTest : public StoreTest {
  protected:
    void SetUp() override {
        {
            auto kv = open("j");
            ASSERT_TRUE(put(*kv, "a", "1"));
            ASSERT_TRUE(put(*kv, "b", "2"));
            ASSERT_TRUE(put(*kv, "a", "11"));
            ASSERT_TRUE(put(*kv, "c", kBig));
        }
        m_images.dataA = readFile(dataPath("j"));
        m_images.metaA = readFile(metaPath("j"));
        {
            auto kv = open("j");
            ASSERT_TRUE(kv->removeValuesForKeys({"b", "absent"}));
        }
        m_images.dataB = readFile(dataPath("j"));
        m_images.metaB = readFile(metaPath("j"));
        ASSERT_EQ(u32At(m_images.metaB, kSequence), u32At(m_images.metaA, kSequence) + 1);
        {
            auto kv = open("j");
            ASSERT_TRUE(put(*kv, "d", "4"));
        }
        m_images.dataC = readFile(dataPath("j"));
        m_images.metaC = readFile(metaPath("j"));
        ASSERT_FALSE(std::filesystem::exists(journalPath()));
    }

    std::string journalPath() const { return journalPathWithPath(dataPath("j")); }

    void leave(const Leftover& files) {
        writeFile(dataPath("j"), files.data);
        writeFile(metaPath("j"), files.meta);
        writeFile(journalPath(), files.journal);
    }

    void expectValues(Tessel& kv, const KeyValues& expected) {
        for (const char* key : {"a", "b", "c", "d"}) {
            const auto found = expected.find(key);
            EXPECT_EQ(get(kv, key), found == expected.end() ? "" : found->second) << key;
        }
    }

    Images m_images;
};

class StoreRewriteJournalCases : public StoreRewriteJournalTest,
                                 public ::testing::WithParamInterface<JournalCase> {};

TEST_P(StoreRewriteJournalCases, ALoadKeepsTheStateTheFilesAndTheJournalVouchFor) {
    leave(GetParam().make(m_images));
    auto kv = open("j");
    expectValues(*kv, GetParam().expected);
    EXPECT_FALSE(std::filesystem::exists(journalPath()));
    // What was loaded is what a later instance finds.
    kv.reset();
    auto again = open("j");
    expectValues(*again, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, StoreRewriteJournalCases,
    ::testing::Values(
        JournalCase{"DiedBeforeTouchingTheRegion",
                    [](const Images& i) {
                        return Leftover{i.dataA, i.metaA, journalOf(i.metaA, i.dataA)};
                    },
                    kStateA},
        JournalCase{"DiedHalfWayThroughTheRegion", diedHalfWayThroughTheRegion, kStateA},
        JournalCase{"DiedBeforeRecordingTheCRCAndSize",
                    [](const Images& i) {
                        Bytes meta = i.metaB;
                        putU32(meta, kCRC, u32At(i.metaA, kCRC));
                        putU32(meta, kActualSize, u32At(i.metaA, kActualSize));
                        return Leftover{i.dataB, meta, journalOf(i.metaA, i.dataA)};
                    },
                    kStateA},
        JournalCase{"DiedAfterRecordingBeforeRemovingTheJournal",
                    [](const Images& i) {
                        return Leftover{i.dataB, i.metaB, journalOf(i.metaA, i.dataA)};
                    },
                    kStateB},
        JournalCase{"JournalLeftBehindAndAppendsSince",
                    [](const Images& i) {
                        return Leftover{i.dataC, i.metaC, journalOf(i.metaA, i.dataA)};
                    },
                    kStateC},
        JournalCase{"JournalCutShort",
                    [](const Images& i) {
                        Bytes journal = journalOf(i.metaA, i.dataA);
                        journal.resize(journal.size() - 100);
                        return Leftover{i.dataA, i.metaA, journal};
                    },
                    kStateA}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRewriteJournalTest, AReadOnlyInstanceLeavesTheRepairToAWritableOne) {
    const Leftover files = diedHalfWayThroughTheRegion(m_images);
    leave(files);

    open("j", static_cast<TesselMode>(TesselSingleProcess | TesselReadOnly))->count();
    EXPECT_EQ(readFile(dataPath("j")), files.data);
    EXPECT_EQ(readFile(metaPath("j")), files.meta);
    EXPECT_EQ(readFile(journalPath()), files.journal);

    auto kv = open("j");
    expectValues(*kv, kStateA);
}

TEST_F(StoreRewriteJournalTest, ARewriteThatCannotKeepTheOldStateChangesNothing) {
    std::filesystem::remove(dataPath("j"));
    std::filesystem::remove(metaPath("j"));
    auto kv = open("j");
    ASSERT_TRUE(put(*kv, "a", "1"));
    ASSERT_TRUE(put(*kv, "b", "2"));
    const Bytes data = readFile(dataPath("j"));
    const Bytes meta = readFile(metaPath("j"));
    // The journal's place is taken by a folder.
    ASSERT_EQ(::mkdir(journalPath().c_str(), 0700), 0);

    // More than the page holds: the set needs a rewrite that grows the file.
    EXPECT_FALSE(put(*kv, "big", std::string(5000, 'y')));
    EXPECT_EQ(get(*kv, "a"), "1");
    EXPECT_EQ(get(*kv, "b"), "2");
    EXPECT_EQ(readFile(metaPath("j")), meta);
    const Bytes after = readFile(dataPath("j"));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4 + u32At(data, 0), after.begin()));
}

}  // namespace
}  // namespace tessel::testing
