#pragma once
// Helpers shared by the files of the store core. Internal to the store.

#include <cstdint>
#include <cstring>

#include "tessel/InterProcessLock.h"
#include "tessel/PBUtility.h"
#include "tessel/ScopedLock.h"
#include "tessel/ThreadLock.h"

namespace tessel {

using ThreadGuard = ScopedLock<ThreadLock>;
using ProcessGuard = ScopedLock<InterProcessLock>;

// The thread lock, then a process lock: shared around reads, exclusive around writes.
struct AccessGuard {
    AccessGuard(ThreadLock* threadLock, InterProcessLock* processLock)
        : thread(threadLock), process(processLock) {}
    ThreadGuard thread;
    ProcessGuard process;
};

// The data file starts with the 4-byte actual size; the item region follows.
constexpr size_t kRegionOffset = Fixed32Size;
// Width of the size holder that the plain writers use.
constexpr uint32_t kDefaultSizeHolderWidth = 4;

inline uint32_t loadFixed32(const void* ptr) {
    uint32_t value;
    std::memcpy(&value, ptr, sizeof(value));
    return value;
}

inline void storeFixed32(void* ptr, uint32_t value) { std::memcpy(ptr, &value, sizeof(value)); }

// Number of bytes of the leading varint32 of an encoded container.
size_t leadingVarintSize(const void* ptr, size_t length);

}  // namespace tessel
