#pragma once
// Cutting source file paths and decorated function texts down to bare names.
//
//   ExtractFileName("/src/a/Conn.m")                    -> "Conn.m"
//   ExtractFunctionName("void Foo::Bar(int)", buf, 64)  -> buf holds "Bar"

#include <stddef.h>

extern "C" {

// A pointer into path (the empty text for a null path). A path holding a "\" is cut at its
// last "\" even when a "/" comes later.
const char* ExtractFileName(const char* path);

// Writes at most size - 1 characters and a terminator; a null source leaves dst untouched.
void ExtractFunctionName(const char* src, char* dst, size_t size);

}  // extern "C"
