#include "tarn/comm/autobuffer.h"

#include <algorithm>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "buffer_window.h"
#include "tarn/comm/relogger_assert.h"

const AutoBuffer KNullAtuoBuffer;

namespace {

constexpr size_t kDefaultUnit = 128;
constexpr size_t kLargeRequest = 50 * 1024 * 1024;

// Reports under the caller's operation name and clamps pos into 0..length.
off_t ClampPos(off_t pos, size_t length, const char* operation) {
    if (pos < 0) {
        __ASSERT(__FILE__, __LINE__, operation, "0 <= _pos");
        return 0;
    }
    if (static_cast<size_t>(pos) > length) {
        __ASSERT(__FILE__, __LINE__, operation, "(size_t)_pos <= Length()");
        return static_cast<off_t>(length);
    }
    return pos;
}

}  // namespace

AutoBuffer::AutoBuffer(size_t unit) : unit_(unit != 0 ? unit : kDefaultUnit) {}

AutoBuffer::AutoBuffer(AdoptTag, void* memory, size_t len, size_t unit)
    : unit_(unit != 0 ? unit : kDefaultUnit) {
    Attach(memory, len);
}

AutoBuffer::AutoBuffer(const void* data, size_t len, size_t unit)
    : unit_(unit != 0 ? unit : kDefaultUnit) {
    Write(off_t{0}, data, len);
}

AutoBuffer::~AutoBuffer() { Reset(); }

void AutoBuffer::AllocWrite(size_t n, bool change_length) {
    size_t end = static_cast<size_t>(pos_) + n;
    __FitSize(end);
    if (change_length) length_ = std::max(length_, std::min(end, capacity_));
}

void AutoBuffer::AddCapacity(size_t n) { __FitSize(capacity_ + n); }

void AutoBuffer::Write(const void* data, size_t len) { Write(pos_, data, len); }

void AutoBuffer::Write(const AutoBuffer& other) { Write(other.Ptr(), other.Length()); }

void AutoBuffer::Write(off_t& pos, const void* data, size_t len) {
    off_t at = ClampPos(pos, length_, __func__);
    if (WriteAt(at, data, len)) pos = at + static_cast<off_t>(len);
}

void AutoBuffer::Write(const off_t& pos, const void* data, size_t len) {
    WriteAt(ClampPos(pos, length_, __func__), data, len);
}

void AutoBuffer::Write(off_t& pos, const AutoBuffer& other) {
    Write(pos, other.Ptr(), other.Length());
}

void AutoBuffer::Write(const off_t& pos, const AutoBuffer& other) {
    Write(pos, other.Ptr(), other.Length());
}

void AutoBuffer::Write(TSeek origin, const void* data, size_t len) {
    off_t at = 0;
    switch (origin) {
        case SeekStart:
            break;
        case SeekCurrent:
            at = pos_;
            break;
        case SeekEnd:
            at = static_cast<off_t>(length_);
            break;
        default:
            TARN_REPORT("false");
            break;
    }
    Write(at, data, len);
}

bool AutoBuffer::WriteAt(off_t pos, const void* data, size_t len) {
    if (data == nullptr && len != 0) {
        TARN_REPORT("NULL != _pbuffer || 0 == _len");
        return false;
    }
    if (len == 0) return true;
    size_t end = static_cast<size_t>(pos) + len;
    __FitSize(end);
    if (capacity_ < end) return false;  // growth failed: the block is gone
    memcpy(parray_ + pos, data, len);
    length_ = std::max(length_, end);
    return true;
}

size_t AutoBuffer::Read(void* out, size_t len) { return Read(pos_, out, len); }

size_t AutoBuffer::Read(AutoBuffer& out, size_t len) { return Read(pos_, out, len); }

size_t AutoBuffer::Read(off_t& pos, void* out, size_t len) const {
    const off_t at = ClampPos(pos, length_, __func__);
    size_t count = Read(at, out, len);
    pos = at + static_cast<off_t>(count);
    return count;
}

size_t AutoBuffer::Read(const off_t& pos, void* out, size_t len) const {
    if (out == nullptr) {
        TARN_REPORT("NULL != _pbuffer");
        return 0;
    }
    off_t at = ClampPos(pos, length_, __func__);
    size_t count = std::min(len, length_ - static_cast<size_t>(at));
    if (count != 0) memcpy(out, parray_ + at, count);
    return count;
}

size_t AutoBuffer::Read(off_t& pos, AutoBuffer& out, size_t len) const {
    const off_t at = ClampPos(pos, length_, __func__);
    size_t count = Read(at, out, len);
    pos = at + static_cast<off_t>(count);
    return count;
}

size_t AutoBuffer::Read(const off_t& pos, AutoBuffer& out, size_t len) const {
    off_t at = ClampPos(pos, length_, __func__);
    size_t count = std::min(len, length_ - static_cast<size_t>(at));
    if (&out == this) {
        // Copy first: writing may move our own block.
        AutoBuffer copy(parray_ + at, count);
        out.Write(copy);
    } else {
        out.Write(parray_ + at, count);
    }
    return count;
}

void AutoBuffer::Seek(off_t offset, TSeek origin) {
    pos_ = tarn::comm::SeekPosition(pos_, offset, origin, length_, __func__);
}

void AutoBuffer::Length(off_t pos, size_t length) {
    tarn::comm::SetLengthAndPos(pos_, length_, pos, length, capacity_,
                                {"_lenght <= Capacity()", "0 <= _pos", "(size_t)_pos <= _lenght"},
                                __func__);
}

void AutoBuffer::Move(off_t n) {
    if (n > 0) {
        size_t shift = static_cast<size_t>(n);
        __FitSize(length_ + shift);
        if (capacity_ < length_ + shift) return;
        memmove(parray_ + shift, parray_, length_);
        memset(parray_, 0, shift);
        length_ += shift;
        pos_ += n;
        return;
    }
    size_t drop = std::min(static_cast<size_t>(-n), length_);
    if (drop == 0) return;
    memmove(parray_, parray_ + drop, length_ - drop);
    memset(parray_ + length_ - drop, 0, drop);
    length_ -= drop;
    pos_ = std::max<off_t>(0, pos_ - static_cast<off_t>(drop));
}

void* AutoBuffer::Ptr(off_t offset) { return parray_ + offset; }
const void* AutoBuffer::Ptr(off_t offset) const { return parray_ + offset; }
void* AutoBuffer::PosPtr() { return parray_ + pos_; }
const void* AutoBuffer::PosPtr() const { return parray_ + pos_; }

void AutoBuffer::Attach(void* memory, size_t len) {
    Reset();
    if (memory == nullptr) return;
    parray_ = static_cast<unsigned char*>(memory);
    length_ = len;
    capacity_ = len;
}

void AutoBuffer::Attach(AutoBuffer& other) {
    if (&other == this) return;
    Reset();
    parray_ = other.parray_;
    pos_ = other.pos_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.parray_ = nullptr;
    other.pos_ = 0;
    other.length_ = 0;
    other.capacity_ = 0;
}

void* AutoBuffer::Detach(size_t* len) {
    void* block = parray_;
    if (len != nullptr) *len = length_;
    parray_ = nullptr;
    pos_ = 0;
    length_ = 0;
    capacity_ = 0;
    return block;
}

void AutoBuffer::Reset() {
    free(parray_);
    parray_ = nullptr;
    pos_ = 0;
    length_ = 0;
    capacity_ = 0;
}

void AutoBuffer::__FitSize(size_t n) {
    if (capacity_ >= n) return;
    if (n > kLargeRequest) {
        TARN_REPORT2("_len <= 50 * 1024 * 1024", "%u", static_cast<unsigned int>(n));
    }
    size_t units = n / unit_ + (n % unit_ != 0 ? 1 : 0);
    size_t size = units <= SIZE_MAX / unit_ ? units * unit_ : 0;
    void* p = size != 0 ? realloc(parray_, size) : nullptr;
    if (p == nullptr) {
        TARN_REPORT2("p", "_len=%llu, m_nMallocUnitSize=%llu, nMallocSize=%llu, m_nCapacity=%llu",
                     static_cast<unsigned long long>(n), static_cast<unsigned long long>(unit_),
                     static_cast<unsigned long long>(size),
                     static_cast<unsigned long long>(capacity_));
        Reset();
        return;
    }
    parray_ = static_cast<unsigned char*>(p);
    memset(parray_ + capacity_, 0, size - capacity_);
    capacity_ = size;
}
