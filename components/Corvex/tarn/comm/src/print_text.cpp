#include "print_text.h"

#include <stdio.h>

namespace tarn::comm {

void AppendVPrintf(std::string& out, const char* format, va_list list) {
    char text[kPrintBufferSize] = {0};
    vsnprintf(text, sizeof(text), format, list);
    out += text;
}

}  // namespace tarn::comm
