#pragma once
// Log lines gathered in a memory-mapped file and appended to their log by a thread of their
// own, so that writing a line costs a copy and no system call: the routing path writes
// several lines per message. The writer thread wakes when the first line waits and writes
// everything gathered after `gather` (at once when half the buffer is taken) in one write.
//
//   MappedLogBuffer buffer;                              // until open(): one write per line
//   buffer.open(folder / "servalo.err.mmap", STDERR_FILENO);
//   buffer.append("2024-05-01 ... [INFO] hello\n");      // any thread; lines keep their order
//   buffer.flush();                                      // everything appended so far is out
//   buffer.close();                                      // writes out the rest, stops the thread
//
// The mapped file has one owner, which holds an exclusive flock on it while it is open; a
// buffer that cannot own its file writes line by line. Lines a crashed owner left in the file
// are appended to the log by the next owner's open(), before any line of its own. Format:
// Servalo/log_buffer_format.h.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "tarn/comm/file_owner_lock.h"

namespace boost::iostreams {
class mapped_file;
}

namespace servalo {

// Writes all of `bytes` to `fd`, again after a signal; what a failed write could not write is
// lost, as the service must not stall behind a log it cannot write.
void writeAllTo(int fd, std::string_view bytes);

class MappedLogBuffer {
  public:
    static constexpr std::chrono::milliseconds kDefaultGather{100};

    // `dataBytes`: the data area of a buffer file made new (an existing file keeps its size).
    explicit MappedLogBuffer(std::chrono::milliseconds gather = kDefaultGather,
                             std::size_t dataBytes = 0);
    ~MappedLogBuffer();
    MappedLogBuffer(const MappedLogBuffer&) = delete;
    MappedLogBuffer& operator=(const MappedLogBuffer&) = delete;

    // Takes `file`, appends what an earlier owner left in it to `out` and gathers lines for
    // `out` from here on. False (lines keep going to `out` one write each) when another owner
    // holds the file or it cannot be made or mapped.
    bool open(const std::filesystem::path& file, int out);
    bool isOpen() const;
    // A whole line, its line break included.
    void append(std::string_view line);
    // Returns once every line appended before the call is in `out`.
    void flush();
    // Writes out what waits, stops the writer thread and gives up the file. One thread at a
    // time; appending may go on meanwhile.
    void close();

  private:
    void storeCountersLocked();
    // Copies `bytes` into the ring at `end_`; the caller made room.
    void copyInLocked(std::string_view bytes);
    // Writes out the lines waiting at the call; unlocks around the write. Not while writing_.
    void writeOutLocked(std::unique_lock<std::mutex>& lock);
    void runWriter();

    const std::chrono::milliseconds gather_;
    const std::size_t newDataBytes_;

    mutable std::mutex mutex_;
    std::condition_variable writerWake_;  // the writer thread waits here
    std::condition_variable room_;        // appenders and flush() wait here
    int out_ = 2;
    FileOwnerLock owner_;
    std::unique_ptr<boost::iostreams::mapped_file> file_;
    char* header_ = nullptr;  // null while not open
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    // The header's counters. Bytes between them are only read, and the ring's free space only
    // written, so a write out runs unlocked while appenders go on.
    uint64_t written_ = 0;
    uint64_t end_ = 0;
    bool writing_ = false;     // a write out is under way
    bool writerIdle_ = false;  // the writer waits for a first line: an appender wakes it
    bool writeSoon_ = false;   // the writer stops gathering and writes at once
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace servalo
