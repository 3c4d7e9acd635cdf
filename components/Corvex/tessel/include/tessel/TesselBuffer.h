#pragma once
// The store's byte buffer: up to 24 owned bytes live inline, larger ones on the heap; a no-copy
// buffer only refers to bytes owned elsewhere (usually the mapped file).
//
//   tessel::TesselBuffer copy(ptr, n);                               // owns a copy
//   tessel::TesselBuffer view(ptr, n, tessel::TesselBufferNoCopy);   // refers, frees nothing
//   if (copy == view) { ... }

#include <cstddef>
#include <cstdint>

namespace tessel {

enum TesselBufferCopyFlag : bool {
    TesselBufferCopy = false,
    TesselBufferNoCopy = true,
};

class TesselBuffer {
  public:
    static constexpr size_t SmallBufferSize = 24;

    TesselBuffer() noexcept : m_small{} {}
    // Uninitialised contents; 25 bytes or more are allocated on the heap. Allocation failure
    // throws std::runtime_error with the system error text.
    explicit TesselBuffer(size_t length);
    TesselBuffer(const void* source, size_t length, TesselBufferCopyFlag flag = TesselBufferCopy);

    TesselBuffer(TesselBuffer&& other) noexcept;
    // Keeps at most `length` bytes of `other`.
    TesselBuffer(TesselBuffer&& other, size_t length) noexcept;
    TesselBuffer& operator=(TesselBuffer&& other) noexcept;
    TesselBuffer(const TesselBuffer&) = delete;
    TesselBuffer& operator=(const TesselBuffer&) = delete;
    ~TesselBuffer() {
        if (!isSmall()) {
            release();
        }
    }

    bool operator==(const TesselBuffer& other) const;

    void* getPtr() const;
    size_t length() const { return isSmall() ? m_small.length : m_normal.size; }
    bool isSmall() const { return m_type == Type::Small; }
    // True when the buffer refers to bytes it does not own.
    bool isNoCopy() const { return !isSmall() && m_normal.noCopy; }

    // Forgets the contents without freeing them; the buffer becomes empty. Used by a new owner
    // that has taken over the heap bytes.
    void detach() noexcept;

  private:
    enum class Type : uint8_t { Small = 0, Normal = 1 };

    void release() noexcept;
    void takeFrom(TesselBuffer& other) noexcept;

    Type m_type = Type::Small;
    union {
        struct {
            uint8_t length;
            uint8_t bytes[SmallBufferSize];
        } m_small;
        struct {
            bool noCopy;
            size_t size;
            void* ptr;
        } m_normal;
    };
};

}  // namespace tessel
