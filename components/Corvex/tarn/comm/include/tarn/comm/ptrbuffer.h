#pragma once
// A window over memory the buffer does not own; it never allocates.
//
//   char mem[64];
//   PtrBuffer buf(mem, 0, sizeof(mem));  // empty window of 64 bytes
//   buf.Write("abc", 3);                  // never past MaxLength()
//
// Invariant: 0 <= Pos() <= Length() <= MaxLength().

#include <stddef.h>
#include <sys/types.h>

class PtrBuffer {
  public:
    enum TSeek {
        SeekStart = 0,
        SeekCurrent = 1,
        SeekEnd = 2,
    };

    PtrBuffer(void* memory, size_t len, size_t max_len);
    PtrBuffer(void* memory, size_t len);
    PtrBuffer();

    // Copies what fits into the window; the position then moves by len, clamped to Length().
    void Write(const void* data, size_t len);
    void Write(const void* data, size_t len, off_t pos);
    size_t Read(void* out, size_t len);
    size_t Read(void* out, size_t len, off_t pos) const;

    void Seek(off_t offset, TSeek origin);
    // The length is cut to MaxLength() and the position clamped to it.
    void Length(off_t pos, size_t length);

    void* Ptr() { return memory_; }
    const void* Ptr() const { return memory_; }
    void* PosPtr() { return memory_ + pos_; }
    const void* PosPtr() const { return memory_ + pos_; }
    off_t Pos() const { return pos_; }
    size_t PosLength() const { return length_ - static_cast<size_t>(pos_); }
    size_t Length() const { return length_; }
    size_t MaxLength() const { return max_length_; }

    void Attach(void* memory, size_t len, size_t max_len);
    void Attach(void* memory, size_t len);
    void Reset();

  private:
    unsigned char* memory_ = nullptr;
    off_t pos_ = 0;
    size_t length_ = 0;
    size_t max_length_ = 0;
};

extern const PtrBuffer KNullPtrBuffer;
