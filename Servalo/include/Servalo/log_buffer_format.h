#pragma once
// Layout of the service's log buffer file ("servalo.err.mmap" beside "servalo.err"): the log
// lines not yet appended to their log, kept in a mapped file so that they outlive a crash.
//
//   offset  width  field
//   0       8      magic, kMagic
//   8       8      written: bytes ever written out of the buffer to the log
//   16      8      end: bytes ever appended to the buffer, whole lines only
//   24      n      data area (the rest of the file), used as a ring
//
// Both counters are unsigned and little-endian and count from the owner's open; written <= end
// and end - written <= n. The bytes waiting start at data[written % n] and run on for
// end - written bytes, wrapping at the end of the data area to its start. See
// docs/formats/servalo-log-buffer.md.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace servalo::log_buffer {

static_assert(std::endian::native == std::endian::little, "the counters are stored as they are");

inline constexpr char kMagic[8] = {'S', 'V', 'L', 'O', 'G', 'B', 'F', '1'};
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kWrittenOffset = 8;
inline constexpr std::size_t kEndOffset = 16;
inline constexpr std::size_t kHeaderBytes = 24;

// The data area of a new file. A line longer than the data area goes to the log directly,
// after everything before it.
inline constexpr std::size_t kDefaultDataBytes = 512 * 1024;

}  // namespace servalo::log_buffer
