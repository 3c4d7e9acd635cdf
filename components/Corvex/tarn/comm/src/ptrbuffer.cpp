#include "tarn/comm/ptrbuffer.h"

#include <algorithm>
#include <string.h>

#include "buffer_window.h"
#include "tarn/comm/relogger_assert.h"

const PtrBuffer KNullPtrBuffer;

namespace {

// Reports under the caller's operation name; false when pos lies outside 0..limit.
bool CheckPos(off_t pos, size_t limit, bool end_allowed, const char* operation) {
    if (pos < 0) {
        __ASSERT(__FILE__, __LINE__, operation, "0 <= _nPos");
        return false;
    }
    if (end_allowed ? static_cast<size_t>(pos) > limit : static_cast<size_t>(pos) >= limit) {
        __ASSERT(
            __FILE__, __LINE__, operation,
            end_allowed ? "(unsigned int)_nPos <= Length()" : "(unsigned int)_nPos < Length()");
        return false;
    }
    return true;
}

}  // namespace

PtrBuffer::PtrBuffer(void* memory, size_t len, size_t max_len) { Attach(memory, len, max_len); }

PtrBuffer::PtrBuffer(void* memory, size_t len) { Attach(memory, len, len); }

PtrBuffer::PtrBuffer() = default;

void PtrBuffer::Attach(void* memory, size_t len, size_t max_len) {
    Reset();
    if (memory == nullptr) {
        // No window to write into: stay empty rather than point writes at address 0.
        if (max_len != 0) TARN_REPORT("NULL != _ptr");
        return;
    }
    if (len > max_len) {
        TARN_REPORT("length_ <= max_length_");
        len = max_len;
    }
    memory_ = static_cast<unsigned char*>(memory);
    length_ = len;
    max_length_ = max_len;
}

void PtrBuffer::Attach(void* memory, size_t len) { Attach(memory, len, len); }

void PtrBuffer::Reset() {
    memory_ = nullptr;
    pos_ = 0;
    length_ = 0;
    max_length_ = 0;
}

void PtrBuffer::Write(const void* data, size_t len) {
    Write(data, len, pos_);
    Seek(static_cast<off_t>(len), SeekCurrent);
}

void PtrBuffer::Write(const void* data, size_t len, off_t pos) {
    if (data == nullptr) {
        TARN_REPORT("NULL != _pBuffer");
        return;
    }
    if (!CheckPos(pos, length_, true, __func__)) return;
    size_t copy = std::min(len, max_length_ - static_cast<size_t>(pos));
    if (copy == 0) return;
    memcpy(memory_ + pos, data, copy);
    length_ = std::max(length_, static_cast<size_t>(pos) + copy);
}

size_t PtrBuffer::Read(void* out, size_t len) {
    size_t count = Read(out, len, pos_);
    pos_ += static_cast<off_t>(count);
    return count;
}

size_t PtrBuffer::Read(void* out, size_t len, off_t pos) const {
    if (out == nullptr) {
        TARN_REPORT("NULL != _pBuffer");
        return 0;
    }
    if (!CheckPos(pos, length_, false, __func__)) return 0;
    size_t count = std::min(length_ - static_cast<size_t>(pos), len);
    memcpy(out, memory_ + pos, count);
    return count;
}

void PtrBuffer::Seek(off_t offset, TSeek origin) {
    pos_ = tarn::comm::SeekPosition(pos_, offset, origin, length_, __func__);
}

void PtrBuffer::Length(off_t pos, size_t length) {
    tarn::comm::SetLengthAndPos(
        pos_, length_, pos, length, max_length_,
        {"_nLenght <= MaxLength()", "0 <= _nPos", "(size_t)_nPos <= _nLenght"}, __func__);
}
