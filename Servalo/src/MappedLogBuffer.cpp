#include "Servalo/MappedLogBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <boost/iostreams/device/mapped_file.hpp>

#include "Servalo/log_buffer_format.h"
#include "tarn/comm/mmap_file.h"

namespace servalo {

namespace {

namespace format = log_buffer;

// Writes the ring's bytes counted from `from` up to `to`, which wrap at the end of the data.
void writeRange(int fd, const char* data, std::size_t capacity, uint64_t from, uint64_t to) {
    const std::size_t at = from % capacity;
    const std::size_t size = to - from;
    const std::size_t first = std::min(size, capacity - at);
    writeAllTo(fd, {data + at, first});
    writeAllTo(fd, {data, size - first});
}

uint64_t loadCounter(const char* header, std::size_t offset) {
    uint64_t value = 0;
    std::memcpy(&value, header + offset, sizeof value);
    return value;
}

}  // namespace

void writeAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

MappedLogBuffer::MappedLogBuffer(std::chrono::milliseconds gather, std::size_t dataBytes)
    : gather_(gather), newDataBytes_(dataBytes > 0 ? dataBytes : format::kDefaultDataBytes) {}

MappedLogBuffer::~MappedLogBuffer() { close(); }

bool MappedLogBuffer::open(const std::filesystem::path& file, int out) {
    close();
    std::lock_guard lock(mutex_);
    out_ = out;
    if (owner_.TryTake(file.string()) != FileOwnerLock::kTaken) return false;
    auto mapped = std::make_unique<boost::iostreams::mapped_file>();
    if (!OpenMmapFile(file.string(), format::kHeaderBytes + newDataBytes_, *mapped) ||
        mapped->size() <= format::kHeaderBytes) {
        CloseMmapFile(*mapped);
        owner_.Release();
        return false;
    }
    char* header = mapped->data();
    char* data = header + format::kHeaderBytes;
    const std::size_t capacity = mapped->size() - format::kHeaderBytes;
    // Lines of an owner that ended without writing them out; anything else there (a new file's
    // zeros, a damaged header) holds no lines.
    if (std::memcmp(header + format::kMagicOffset, format::kMagic, sizeof format::kMagic) == 0) {
        const uint64_t written = loadCounter(header, format::kWrittenOffset);
        const uint64_t end = loadCounter(header, format::kEndOffset);
        if (written <= end && end - written <= capacity) {
            writeRange(out_, data, capacity, written, end);
        }
    }
    file_ = std::move(mapped);
    header_ = header;
    data_ = data;
    capacity_ = capacity;
    written_ = 0;
    end_ = 0;
    std::memcpy(header_ + format::kMagicOffset, format::kMagic, sizeof format::kMagic);
    storeCountersLocked();
    writing_ = false;
    writerIdle_ = false;
    writeSoon_ = false;
    stopping_ = false;
    writer_ = std::thread([this] { runWriter(); });
    return true;
}

bool MappedLogBuffer::isOpen() const {
    std::lock_guard lock(mutex_);
    return header_ != nullptr;
}

void MappedLogBuffer::append(std::string_view line) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (header_ == nullptr) {
            writeAllTo(out_, line);
            return;
        }
        if (line.size() > capacity_) {
            // Everything before it goes first; holding the lock keeps every later line behind.
            if (writing_) {
                room_.wait(lock);
            } else if (written_ != end_) {
                writeOutLocked(lock);
            } else {
                writeAllTo(out_, line);
                return;
            }
            continue;
        }
        if (capacity_ - (end_ - written_) >= line.size()) break;
        writeSoon_ = true;
        writerWake_.notify_one();
        room_.wait(lock);
    }
    copyInLocked(line);
    // One wake-up for the first line of a gathering, and one when half the ring is taken.
    if (writerIdle_) {
        writerWake_.notify_one();
    } else if (!writeSoon_ && end_ - written_ >= capacity_ / 2) {
        writeSoon_ = true;
        writerWake_.notify_one();
    }
}

void MappedLogBuffer::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = end_;
    while (header_ != nullptr && written_ < target) {
        if (writing_) {
            room_.wait(lock);
        } else {
            writeOutLocked(lock);
        }
    }
}

void MappedLogBuffer::close() {
    std::unique_lock lock(mutex_);
    if (header_ == nullptr) return;
    stopping_ = true;
    writerWake_.notify_one();
    lock.unlock();
    if (writer_.joinable()) writer_.join();
    lock.lock();
    // Lines appended after the writer left.
    while (written_ != end_) {
        if (writing_) {
            room_.wait(lock);
        } else {
            writeOutLocked(lock);
        }
    }
    header_ = nullptr;
    data_ = nullptr;
    capacity_ = 0;
    CloseMmapFile(*file_);
    file_.reset();
    owner_.Release();
    stopping_ = false;
    // Appenders waiting for room write directly from here on.
    room_.notify_all();
}

void MappedLogBuffer::storeCountersLocked() {
    std::memcpy(header_ + format::kWrittenOffset, &written_, sizeof written_);
    std::memcpy(header_ + format::kEndOffset, &end_, sizeof end_);
}

void MappedLogBuffer::copyInLocked(std::string_view bytes) {
    const std::size_t at = end_ % capacity_;
    const std::size_t first = std::min(bytes.size(), capacity_ - at);
    std::memcpy(data_ + at, bytes.data(), first);
    std::memcpy(data_, bytes.data() + first, bytes.size() - first);
    // The end moves only over whole lines: a crash in the copy leaves the line out.
    end_ += bytes.size();
    storeCountersLocked();
}

void MappedLogBuffer::writeOutLocked(std::unique_lock<std::mutex>& lock) {
    const uint64_t from = written_;
    const uint64_t to = end_;
    writing_ = true;
    lock.unlock();
    writeRange(out_, data_, capacity_, from, to);
    lock.lock();
    writing_ = false;
    written_ = to;
    storeCountersLocked();
    room_.notify_all();
}

void MappedLogBuffer::runWriter() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (written_ == end_) {
            if (stopping_) return;
            // Appenders see the flag under the lock, so a line appended after this check wakes
            // the wait below.
            writerIdle_ = true;
            writerWake_.wait(lock, [this] { return stopping_ || written_ != end_; });
            writerIdle_ = false;
            continue;
        }
        if (!stopping_ && !writeSoon_) {
            writerWake_.wait_for(lock, gather_, [this] { return stopping_ || writeSoon_; });
        }
        writeSoon_ = false;
        if (writing_) {
            room_.wait(lock);  // a flush() is writing; what it leaves is taken next round
            continue;
        }
        if (written_ != end_) writeOutLocked(lock);
    }
}

}  // namespace servalo
