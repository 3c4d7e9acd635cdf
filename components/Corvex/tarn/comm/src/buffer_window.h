#pragma once
// Position and length rules shared by AutoBuffer and PtrBuffer.

#include <stddef.h>
#include <sys/types.h>

namespace tarn::comm {

// The position a seek of offset from origin (0 start, 1 current, 2 end) gives, clamped to
// 0..length. An unknown origin is reported under the caller's operation name and keeps pos.
off_t SeekPosition(off_t pos, off_t offset, int origin, size_t length, const char* operation);

// The expressions a buffer reports when a length or position has to be corrected.
struct WindowReports {
    const char* length_over_limit;
    const char* negative_pos;
    const char* pos_over_length;
};

// Sets the length, cut to limit, and the position, clamped to 0..length; every correction is
// reported under the caller's operation name.
void SetLengthAndPos(off_t& pos, size_t& length, off_t new_pos, size_t new_length, size_t limit,
                     const WindowReports& reports, const char* operation);

}  // namespace tarn::comm
