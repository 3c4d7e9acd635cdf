#pragma once
// The placeholder walk shared by ReLogger and XMessage; each decides what a bad argument does.

#include <stddef.h>

#include "tarn/comm/string_cast.h"

namespace tarn::comm {

// Sink needs: Text(char), Slot(size_t index, const string_cast* arg_or_null) and
// Unknown(char c_or_zero). "%0".."%9" name a slot and "%_" the running slot, which counts every
// placeholder; slots at or beyond count are empty. After Unknown(c) the c is read again as an
// ordinary character.
template <typename Sink>
void WalkTypeSafeFormat(const char* format, const string_cast* const* args, size_t count,
                        Sink& sink) {
    size_t counter = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            sink.Text(*p);
            continue;
        }
        const char next = p[1];
        if (next == '%') {
            sink.Text('%');
            ++p;
        } else if ((next >= '0' && next <= '9') || next == '_') {
            size_t slot = next == '_' ? counter : static_cast<size_t>(next - '0');
            ++counter;
            sink.Slot(slot, slot < count && args != nullptr ? args[slot] : nullptr);
            ++p;
        } else {
            sink.Unknown(next);
            if (next == '\0') return;
        }
    }
}

}  // namespace tarn::comm
