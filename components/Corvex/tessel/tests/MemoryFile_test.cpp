#include "tessel/MemoryFile.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "tessel/File.h"

namespace tessel {
namespace {

class TesselMemoryFile : public ::testing::Test {
  protected:
    std::string pathOf(const std::string& name) const { return (root.path() / name).string(); }

    void writeFile(const std::string& path, size_t size, char fill) {
        std::ofstream(path, std::ios::binary) << std::string(size, fill);
    }

    static bool allBytesAre(const MemoryFile& file, size_t from, uint8_t value) {
        const auto* bytes = static_cast<const uint8_t*>(file.getMemory());
        for (size_t i = from; i < file.getFileSize(); i++) {
            if (bytes[i] != value) return false;
        }
        return true;
    }

    qan::testsupport::TestRoot root;
    const size_t page = DEFAULT_MMAP_SIZE;
};

TEST_F(TesselMemoryFile, OpensAndGrowsToWholePages) {
    struct Case {
        const char* name;
        long existingSize;  // -1: no file yet
        size_t expectedCapacity;
        size_t pages;
    };
    const Case cases[] = {
        {"new_empty", -1, 0, 1},
        {"new_with_capacity", -1, 3 * DEFAULT_MMAP_SIZE + 1, 4},
        {"page_plus_one", static_cast<long>(DEFAULT_MMAP_SIZE) + 1, 0, 2},
        {"whole_pages_kept", static_cast<long>(2 * DEFAULT_MMAP_SIZE), 0, 2},
        {"below_capacity", static_cast<long>(DEFAULT_MMAP_SIZE), 2 * DEFAULT_MMAP_SIZE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf(c.name);
        if (c.existingSize >= 0) writeFile(path, static_cast<size_t>(c.existingSize), 'x');
        MemoryFile file(path, c.expectedCapacity);
        ASSERT_TRUE(file.isFileValid());
        EXPECT_EQ(file.getFileSize(), c.pages * page);
        EXPECT_EQ(file.getActualFileSize(), c.pages * page);
        const size_t kept = c.existingSize < 0 ? 0 : static_cast<size_t>(c.existingSize);
        EXPECT_TRUE(allBytesAre(file, kept, 0)) << "new space is zero-filled";
    }
}

TEST_F(TesselMemoryFile, TruncateRoundsToPagesAndKeepsContent) {
    MemoryFile file(pathOf("data"));
    std::memcpy(file.getMemory(), "hello", 5);
    struct Case {
        size_t request;
        size_t pages;
    };
    for (const Case& c : {Case{5 * DEFAULT_MMAP_SIZE - 3, 5}, Case{1, 1},
                          Case{DEFAULT_MMAP_SIZE, 1}, Case{2 * DEFAULT_MMAP_SIZE, 2}}) {
        SCOPED_TRACE(c.request);
        ASSERT_TRUE(file.truncate(c.request));
        EXPECT_EQ(file.getFileSize(), c.pages * page);
        EXPECT_EQ(file.getActualFileSize(), c.pages * page);
        EXPECT_EQ(std::memcmp(file.getMemory(), "hello", 5), 0);
        EXPECT_TRUE(allBytesAre(file, 5, 0));
    }
    EXPECT_TRUE(file.truncate(file.getFileSize())) << "same size: nothing to do";
    EXPECT_TRUE(file.msync(MMAP_SYNC));
    EXPECT_TRUE(file.msync(MMAP_ASYNC));
}

TEST_F(TesselMemoryFile, FailedGrowthKeepsTheOldSizeAndMapping) {
    // A file-size limit makes the growth fail inside a child process.
    const std::string path = pathOf("limited");
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2 * DEFAULT_MMAP_SIZE, 2 * DEFAULT_MMAP_SIZE};
        setrlimit(RLIMIT_FSIZE, &limit);
        MemoryFile file(path);
        std::memcpy(file.getMemory(), "keep", 4);
        const bool grew = file.truncate(8 * DEFAULT_MMAP_SIZE);
        const bool intact = file.isFileValid() && file.getFileSize() == DEFAULT_MMAP_SIZE &&
                            file.getActualFileSize() == DEFAULT_MMAP_SIZE &&
                            std::memcmp(file.getMemory(), "keep", 4) == 0;
        _exit(!grew && intact ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// True once a flock of this process waits in the kernel ("->" in /proc/locks); gives up after a
// while so that a missed wait ends the test instead of hanging it.
bool waitForBlockedFlock() {
    const std::string self = std::to_string(::getpid());
    for (int attempt = 0; attempt < 10000; attempt++) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string ordinal, arrow, kind, advisory, type, pid;
            fields >> ordinal >> arrow >> kind >> advisory >> type >> pid;
            if (arrow == "->" && kind == "FLOCK" && pid == self) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Another process holds the shared lock while this one opens the empty file, so the opener has
// to wait for the exclusive lock to grow it; meanwhile the other side sets the file up and
// writes its record. Growing from the size read before the wait would zero that record.
TEST_F(TesselMemoryFile, GrowthWaitsForAndKeepsWhatAnotherOpenerWrote) {
    const std::string path = pathOf("contended");
    struct Case {
        const char* name;
        size_t setUpSize;  // what the other side makes of the file
        size_t expectedCapacity;
        size_t pages;
    };
    const Case cases[] = {
        {"set_up_to_the_wanted_size", DEFAULT_MMAP_SIZE, 0, 1},
        {"set_up_larger_than_wanted", 3 * DEFAULT_MMAP_SIZE, DEFAULT_MMAP_SIZE, 3},
        {"set_up_smaller_than_wanted", DEFAULT_MMAP_SIZE, 2 * DEFAULT_MMAP_SIZE, 2},
        {"set_up_off_page", DEFAULT_MMAP_SIZE + 10, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        const int other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_SH), 0);

        size_t mappedSize = 0;
        std::string mappedRecord;
        std::thread opener([&] {
            MemoryFile file(path, c.expectedCapacity);
            mappedSize = file.getFileSize();
            if (file.isFileValid()) {
                mappedRecord.assign(static_cast<const char*>(file.getMemory()), 6);
            }
        });
        const bool openerWaited = waitForBlockedFlock();
        const bool setUp = ::ftruncate(other, static_cast<off_t>(c.setUpSize)) == 0 &&
                           ::pwrite(other, "record", 6, 0) == 6;
        ::flock(other, LOCK_UN);
        opener.join();
        ::close(other);

        ASSERT_TRUE(openerWaited) << "the opener never waited for the exclusive lock";
        ASSERT_TRUE(setUp);
        EXPECT_EQ(mappedSize, c.pages * page);
        EXPECT_EQ(mappedRecord, "record");
        std::ifstream in(path, std::ios::binary);
        std::string head(6, '\0');
        in.read(head.data(), 6);
        EXPECT_EQ(head, "record");
        EXPECT_EQ(File(path, OpenFlag::ReadOnly).getActualFileSize(), c.pages * page);
    }
}

TEST_F(TesselMemoryFile, ChangesReachTheFileAndOtherMappings) {
    const std::string path = pathOf("shared");
    MemoryFile writer(path);
    MemoryFile reader(path, 0, true);
    std::memcpy(writer.getMemory(), "abc", 3);
    EXPECT_EQ(std::memcmp(reader.getMemory(), "abc", 3), 0);
    writer.msync(MMAP_SYNC);
    std::ifstream in(path, std::ios::binary);
    std::string head(3, '\0');
    in.read(head.data(), 3);
    EXPECT_EQ(head, "abc");
}

TEST_F(TesselMemoryFile, ReadOnlyMapsAsIsAndNeverWrites) {
    const std::string path = pathOf("ro");
    writeFile(path, 100, 'r');
    MemoryFile file(path, 0, true);
    ASSERT_TRUE(file.isFileValid());
    EXPECT_TRUE(file.isReadOnly());
    EXPECT_EQ(file.getFileSize(), 100u);
    EXPECT_FALSE(file.truncate(page));
    EXPECT_TRUE(file.msync(MMAP_SYNC));
    EXPECT_EQ(File(path, OpenFlag::ReadOnly).getActualFileSize(), 100u);

    MemoryFile missing(pathOf("absent"), 0, true);
    EXPECT_FALSE(missing.isFileValid());
}

TEST_F(TesselMemoryFile, MayflyClosesItsDescriptorAfterMapping) {
    MemoryFile file(pathOf("mayfly"), 0, false, true);
    ASSERT_TRUE(file.isFileValid());
    EXPECT_TRUE(file.isMayflyFD());
    const int fd = file.getFd();  // reopens
    ASSERT_GE(fd, 0);
    file.cleanMayflyFD();
    EXPECT_TRUE(file.isFileValid()) << "the mapping outlives the descriptor";
    ASSERT_TRUE(file.truncate(3 * page));
    EXPECT_EQ(file.getActualFileSize(), 3 * page);
    EXPECT_TRUE(file.isFileValid());
}

TEST_F(TesselMemoryFile, ClearAndReloadMapAgain) {
    const std::string path = pathOf("reload");
    MemoryFile file(path);
    std::memcpy(file.getMemory(), "xyz", 3);
    file.clearMemoryCache();
    EXPECT_FALSE(file.isFileValid());
    EXPECT_EQ(file.getMemory(), nullptr);
    file.reloadFromFile(2 * page);
    ASSERT_TRUE(file.isFileValid());
    EXPECT_EQ(file.getFileSize(), 2 * page);
    EXPECT_EQ(std::memcmp(file.getMemory(), "xyz", 3), 0);
    file.reloadFromFile();  // while valid: cleaned first, then mapped again
    EXPECT_TRUE(file.isFileValid());
    EXPECT_EQ(file.getFileSize(), 2 * page);
}

TEST_F(TesselMemoryFile, FileOpensWithTheFlagsAndReportsSizes) {
    const std::string path = pathOf("plain");
    {
        File created(path, OpenFlag::WriteOnly | OpenFlag::Create | OpenFlag::Truncate);
        ASSERT_TRUE(created.isFileValid());
        ASSERT_EQ(::write(created.getFd(), "12345", 5), 5);
        EXPECT_EQ(fcntl(created.getFd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        size_t size = 0;
        EXPECT_TRUE(getFileSize(created.getFd(), size));
        EXPECT_EQ(size, 5u);
        EXPECT_EQ(lseek(created.getFd(), 0, SEEK_CUR), 5) << "offset restored";
    }
    File closed(path, OpenFlag::ReadOnly);
    closed.close();
    EXPECT_FALSE(closed.isFileValid());
    EXPECT_EQ(closed.getActualFileSize(), 5u);
    EXPECT_FALSE(
        File(path, OpenFlag::ReadWrite | OpenFlag::Create | OpenFlag::Exclusive).isFileValid());
    EXPECT_FALSE(File(pathOf("none"), OpenFlag::ReadOnly).isFileValid());
    EXPECT_EQ(File(pathOf("none"), OpenFlag::ReadOnly).getActualFileSize(), 0u);
    size_t untouched = 7;
    EXPECT_FALSE(getFileSize(-1, untouched));
    EXPECT_EQ(untouched, 7u);
}

}  // namespace
}  // namespace tessel
