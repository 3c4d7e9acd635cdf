#pragma once
// A growable byte buffer that owns its block.
//
//   AutoBuffer buf;             // grows in units of 128 bytes, new bytes zeroed
//   buf.Write("abc", 3);        // at the position, which moves by 3
//   buf.Seek(0, AutoBuffer::SeekStart);
//   char out[3];
//   buf.Read(out, 3);
//
// Invariant: 0 <= Pos() <= Length() <= Capacity(). Misuse is reported through the assertion
// channel and clamped; nothing is ever read or written outside the block.

#include <stddef.h>
#include <sys/types.h>

class AutoBuffer {
  public:
    enum TSeek {
        SeekStart = 0,
        SeekCurrent = 1,
        SeekEnd = 2,
    };
    // Marks the constructor that takes ownership of a block from the C allocator, so a pointer
    // to foreign memory is never freed by accident.
    struct AdoptTag {};
    static constexpr AdoptTag kAdopt{};

    explicit AutoBuffer(size_t unit = 128);
    AutoBuffer(AdoptTag, void* memory, size_t len, size_t unit = 128);
    AutoBuffer(const void* data, size_t len, size_t unit = 128);
    ~AutoBuffer();
    AutoBuffer(const AutoBuffer&) = delete;
    AutoBuffer& operator=(const AutoBuffer&) = delete;

    // Grows to at least Pos() + n; with change_length the length covers it too.
    void AllocWrite(size_t n, bool change_length = true);
    void AddCapacity(size_t n);

    void Write(const void* data, size_t len);
    void Write(const AutoBuffer& other);
    void Write(off_t& pos, const void* data, size_t len);
    void Write(const off_t& pos, const void* data, size_t len);
    void Write(off_t& pos, const AutoBuffer& other);
    void Write(const off_t& pos, const AutoBuffer& other);
    void Write(TSeek origin, const void* data, size_t len);

    size_t Read(void* out, size_t len);
    size_t Read(AutoBuffer& out, size_t len);
    size_t Read(off_t& pos, void* out, size_t len) const;
    size_t Read(const off_t& pos, void* out, size_t len) const;
    size_t Read(off_t& pos, AutoBuffer& out, size_t len) const;
    size_t Read(const off_t& pos, AutoBuffer& out, size_t len) const;

    void Seek(off_t offset, TSeek origin);
    void Length(off_t pos, size_t length);
    // n > 0 inserts n zero bytes in front; n <= 0 drops the first -n bytes.
    void Move(off_t n);

    void* Ptr(off_t offset = 0);
    const void* Ptr(off_t offset = 0) const;
    void* PosPtr();
    const void* PosPtr() const;
    off_t Pos() const { return pos_; }
    size_t PosLength() const { return length_ - static_cast<size_t>(pos_); }
    size_t Length() const { return length_; }
    size_t Capacity() const { return capacity_; }

    void Attach(void* memory, size_t len);
    void Attach(AutoBuffer& other);
    // The caller frees the returned block with free().
    void* Detach(size_t* len = nullptr);
    void Reset();

    // Grows the capacity to at least n (whole units). A failed allocation leaves the buffer
    // without a block.
    void __FitSize(size_t n);

  private:
    // False when nothing could be written (null source, or growth failed).
    bool WriteAt(off_t pos, const void* data, size_t len);

    unsigned char* parray_ = nullptr;
    off_t pos_ = 0;
    size_t length_ = 0;
    size_t capacity_ = 0;
    size_t unit_;
};

extern const AutoBuffer KNullAtuoBuffer;
