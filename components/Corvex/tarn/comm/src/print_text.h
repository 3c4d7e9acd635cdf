#pragma once
// printf-style pieces: every front end and builder formats into a zeroed 4096-byte buffer, so a
// piece is at most 4095 bytes; longer output is cut.

#include <stdarg.h>
#include <stddef.h>
#include <string>

namespace tarn::comm {

constexpr size_t kPrintBufferSize = 4096;

void AppendVPrintf(std::string& out, const char* format, va_list list);

}  // namespace tarn::comm
