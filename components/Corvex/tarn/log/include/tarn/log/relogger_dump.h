#pragma once
// Memory as hexadecimal text.
//
//   const char* text = relogger_memory_dump(data, len);
//   // "\n3 bytes:\n41 00 7f \nA        \n"
//
// The returned text is per thread and stays valid until the next dump on the same thread.

#include <stddef.h>

extern "C" {

const char* relogger_memory_dump(const void* dumpbuffer, size_t len);

}  // extern "C"
