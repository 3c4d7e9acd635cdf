#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TesselApiFixture.h"
#include "tessel/NameSpace.h"
#include "tessel/StorePath.h"
#include "tessel/Tessel.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using testing::TesselApiTest;

class TesselBackupTest : public TesselApiTest {
  protected:
    // A store with a few values in `root` (empty: the base folder), left open.
    Tessel* makeStore(const std::string& id, const std::string& root = {}) {
        Tessel* kv =
            Tessel::tesselWithID(id, TesselSingleProcess, nullptr, root.empty() ? nullptr : &root);
        EXPECT_NE(kv, nullptr);
        if (kv != nullptr) {
            kv->set(int32_t{42}, "answer");
            kv->set(std::string("hello"), "greeting");
            kv->sync(MMAP_SYNC);
        }
        return kv;
    }

    static void expectValues(Tessel* kv) {
        ASSERT_NE(kv, nullptr);
        EXPECT_EQ(kv->getInt32("answer"), 42);
        std::string text;
        EXPECT_TRUE(kv->getString("greeting", text));
        EXPECT_EQ(text, "hello");
    }
};

TEST_F(TesselBackupTest, BacksUpOneStoreOpenOrNotAndRestoresIt) {
    for (const bool keepOpen : {true, false}) {
        SCOPED_TRACE(keepOpen ? "open" : "closed");
        const std::string id = keepOpen ? "open-store" : "closed-store";
        Tessel* kv = makeStore(id);
        if (!keepOpen) {
            kv->close();
        }
        const std::string backup = dir("backup");
        ASSERT_TRUE(Tessel::backupOneToDirectory(id, backup));
        EXPECT_TRUE(fs::exists(backup + "/" + id));
        EXPECT_TRUE(fs::exists(backup + "/" + id + ".crc"));

        const std::string restored = dir("restored");
        ASSERT_TRUE(Tessel::restoreOneFromDirectory(id, backup, &restored));
        expectValues(Tessel::tesselWithID(id, TesselSingleProcess, nullptr, &restored));
    }
}

TEST_F(TesselBackupTest, RestoreIntoAnOpenStoreReloadsIt) {
    Tessel* kv = makeStore("live");
    const std::string backup = dir("backup");
    ASSERT_TRUE(Tessel::backupOneToDirectory("live", backup));
    kv->set(int32_t{7}, "answer");
    kv->set(true, "later");

    ASSERT_TRUE(Tessel::restoreOneFromDirectory("live", backup));
    expectValues(kv);
    EXPECT_FALSE(kv->containsKey("later"));
}

TEST_F(TesselBackupTest, ARestoreFromAMissingSourceChangesNothing) {
    Tessel* kv = makeStore("kept");
    const std::string empty = dir("empty");
    fs::create_directories(empty);
    EXPECT_FALSE(Tessel::restoreOneFromDirectory("kept", empty));
    expectValues(kv);
    kv->close();
    expectValues(Tessel::tesselWithID("kept"));
}

TEST_F(TesselBackupTest, BacksUpAllStoresIncludingPathUnsafeOnes) {
    makeStore("plain");
    makeStore("a/b")->close();
    const std::string backup = dir("backup");
    EXPECT_EQ(Tessel::backupAllToDirectory(backup), 2u);
    EXPECT_TRUE(fs::exists(backup + "/plain.crc"));
    EXPECT_TRUE(fs::exists(backup + "/specialCharacter/" + md5("a/b")));
    EXPECT_TRUE(fs::exists(backup + "/specialCharacter/" + md5("a/b") + ".crc"));

    const std::string restored = dir("restored");
    EXPECT_EQ(Tessel::restoreAllFromDirectory(backup, &restored), 2u);
    expectValues(Tessel::tesselWithID("a/b", TesselSingleProcess, nullptr, &restored));
    expectValues(Tessel::tesselWithID("plain", TesselSingleProcess, nullptr, &restored));
}

TEST_F(TesselBackupTest, CopyingADirectoryOntoItselfCopiesNothing) {
    makeStore("self");
    EXPECT_EQ(Tessel::backupAllToDirectory(Tessel::defaultNameSpace().getRootDir()), 1u);
    EXPECT_TRUE(Tessel::backupOneToDirectory("self", Tessel::defaultNameSpace().getRootDir()));
    EXPECT_EQ(Tessel::restoreAllFromDirectory(Tessel::defaultNameSpace().getRootDir()), 1u);
}

TEST_F(TesselBackupTest, SkipsADataFileWithoutItsMetaFile) {
    const std::string source = dir("source");
    makeStore("complete", source);
    fs::create_directories(source);
    std::ofstream(source + "/orphan") << "data without meta";
    EXPECT_EQ(Tessel::nameSpace(source).backupAllToDirectory(dir("backup")), 1u);
    EXPECT_FALSE(fs::exists(dir("backup") + "/orphan"));
}

// The journal of a rewrite left unfinished travels with its store's files, and a restore leaves
// no journal that belongs to other content.
TEST_F(TesselBackupTest, CopiesCarryTheJournalOfAnUnfinishedRewrite) {
    makeStore("s")->close();
    const std::string journal = journalPathWithPath(mappedKVPathWithID("s"));
    std::ofstream(journal) << "journal";
    const std::string backup = dir("backup");
    ASSERT_TRUE(Tessel::backupOneToDirectory("s", backup));
    std::string copied;
    std::ifstream(journalPathWithPath(backup + "/s")) >> copied;
    EXPECT_EQ(copied, "journal");

    fs::remove(journalPathWithPath(backup + "/s"));
    ASSERT_TRUE(Tessel::restoreOneFromDirectory("s", backup));
    EXPECT_FALSE(fs::exists(journal));
    expectValues(Tessel::tesselWithID("s"));
}

// A writer of another process holds the meta file's lock while it writes; a backup of a store
// that is not open here must wait for it rather than copy a half-written store.
TEST_F(TesselBackupTest, BackupWaitsForTheWritersLockOnTheMetaFile) {
    makeStore("locked")->close();
    const std::string metaPath = crcPathWithPath(mappedKVPathWithID("locked"));
    const int writerFd = ::open(metaPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writerFd, 0);
    ASSERT_EQ(::flock(writerFd, LOCK_EX), 0);

    std::atomic<bool> released{false};
    std::atomic<bool> finishedAfterRelease{false};
    std::thread backup([&] {
        const bool ok = Tessel::backupOneToDirectory("locked", dir("backup"));
        finishedAfterRelease = ok && released.load();
    });
    // Gives the backup every chance to run ahead if it did not take the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
    ::flock(writerFd, LOCK_UN);
    backup.join();
    ::close(writerFd);
    EXPECT_TRUE(finishedAfterRelease);
}

TEST_F(TesselBackupTest, ChecksValidityOfStoredFiles) {
    const std::string data = mappedKVPathWithID("checked");
    EXPECT_TRUE(Tessel::isFileValid("checked"));
    EXPECT_FALSE(Tessel::checkExist("checked"));

    makeStore("checked")->close();
    EXPECT_TRUE(Tessel::checkExist("checked"));
    EXPECT_TRUE(Tessel::isFileValid("checked"));

    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"flipped byte",
         [&] {
             std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(8);
             file.put('\x7F');
         }},
        {"size beyond file",
         [&] {
             std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
             file.write("\xFF\xFF\xFF\x7F", 4);
         }},
        {"meta file missing", [&] { fs::remove(crcPathWithPath(data)); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string saved = dir("saved");
        ASSERT_TRUE(Tessel::backupOneToDirectory("checked", saved));
        damage.apply();
        EXPECT_FALSE(Tessel::isFileValid("checked"));
        ASSERT_TRUE(Tessel::restoreOneFromDirectory("checked", saved));
        EXPECT_TRUE(Tessel::isFileValid("checked"));
    }
}

TEST_F(TesselBackupTest, RemovesAStoreAndClosesItsInstance) {
    Tessel* shared = Tessel::tesselWithID("doomed-shared", TesselMultiProcess);
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->set(true, "flag"));
    EXPECT_TRUE(Tessel::removeStorage("doomed-shared"));
    EXPECT_FALSE(Tessel::checkExist("doomed-shared"));

    makeStore("doomed");
    const std::string data = mappedKVPathWithID("doomed");
    EXPECT_TRUE(Tessel::removeStorage("doomed"));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(crcPathWithPath(data)));
    EXPECT_FALSE(Tessel::checkExist("doomed"));
    EXPECT_FALSE(Tessel::removeStorage("doomed"));

    Tessel* fresh = Tessel::tesselWithID("doomed");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count(), 0u);
}

// Set up through a name space but never initialised: there is no default root, and nothing may
// be read or written relative to the top of the file system.
using TesselWithoutRoot = testing::TesselLibraryTest;

TEST_F(TesselWithoutRoot, RefusesDefaultRootOperations) {
    const std::string elsewhere = dir("elsewhere");
    NameSpace ns = Tessel::nameSpace(elsewhere);
    EXPECT_EQ(Tessel::defaultNameSpace().getRootDir(), "");
    EXPECT_EQ(Tessel::tesselWithID("x"), nullptr);
    EXPECT_FALSE(Tessel::checkExist("x"));
    EXPECT_FALSE(Tessel::removeStorage("x"));
    EXPECT_FALSE(Tessel::backupOneToDirectory("x", dir("backup")));
    EXPECT_EQ(Tessel::backupAllToDirectory(dir("backup")), 0u);
    EXPECT_EQ(Tessel::restoreAllFromDirectory(elsewhere), 0u);

    Tessel* kv = ns.tesselWithID("x");
    ASSERT_NE(kv, nullptr);
    EXPECT_TRUE(kv->set(int32_t{1}, "n"));
    EXPECT_TRUE(ns.checkExist("x"));
}

}  // namespace
}  // namespace tessel
