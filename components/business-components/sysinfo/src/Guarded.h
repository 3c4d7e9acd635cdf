#pragma once
// Runs a reading; an exception becomes one ERROR line and the reading's fallback, so no
// exception leaves the library.

#include <exception>

#include "SysInfoLog.h"

namespace kestrom::sysinfo {

template <class T, class Read>
T guarded(const char* tag, const char* errorFormat, T fallback, Read read) {
    try {
        return read();
    } catch (const std::exception& error) {
        KESTROM_ERROR(tag, errorFormat, error.what());
        return fallback;
    }
}

}  // namespace kestrom::sysinfo
