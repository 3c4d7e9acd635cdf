#include "buffer_window.h"

#include <algorithm>

#include "tarn/comm/relogger_assert.h"

namespace tarn::comm {

off_t SeekPosition(off_t pos, off_t offset, int origin, size_t length, const char* operation) {
    switch (origin) {
        case 0:
            pos = offset;
            break;
        case 1:
            pos += offset;
            break;
        case 2:
            pos = static_cast<off_t>(length) + offset;
            break;
        default:
            __ASSERT(__FILE__, __LINE__, operation, "false");
            break;
    }
    return std::clamp<off_t>(pos, 0, static_cast<off_t>(length));
}

void SetLengthAndPos(off_t& pos, size_t& length, off_t new_pos, size_t new_length, size_t limit,
                     const WindowReports& reports, const char* operation) {
    if (new_length > limit) {
        __ASSERT(__FILE__, __LINE__, operation, reports.length_over_limit);
        new_length = limit;
    }
    length = new_length;
    if (new_pos < 0) __ASSERT(__FILE__, __LINE__, operation, reports.negative_pos);
    if (new_pos > static_cast<off_t>(length)) {
        __ASSERT(__FILE__, __LINE__, operation, reports.pos_over_length);
    }
    pos = std::clamp<off_t>(new_pos, 0, static_cast<off_t>(length));
}

}  // namespace tarn::comm
