#pragma once
// The shared-memory object of the app window states, byte by byte (docs/formats/
// shared-app-window-state.md). Other programs (the engines) map the same object, so nothing
// here may change.

#include <cstddef>
#include <cstdint>

namespace kestrom::windowstate {

inline constexpr const char* kNamePrefix = "/qan_shared_";
inline constexpr const char* kDefaultIdentifier = "default";

inline constexpr std::size_t kObjectSize = 1536;
inline constexpr int32_t kMaxApps = 10;

// Header.
inline constexpr std::size_t kCountOffset = 0;  // int32, slots in use (deleted ones included)
inline constexpr std::size_t kSlotsOffset = 16;

// One slot, at kSlotsOffset + kSlotSize * i.
inline constexpr std::size_t kSlotSize = 152;
inline constexpr std::size_t kNameOffset = 0;  // UTF-8, zero-terminated
inline constexpr std::size_t kNameBytes = 128;
inline constexpr std::size_t kMaxNameLength = kNameBytes - 1;
inline constexpr std::size_t kScreenStateOffset = 128;    // int32
inline constexpr std::size_t kOnActiveSpaceOffset = 132;  // int32, non-zero: true
inline constexpr std::size_t kTimestampOffset = 136;      // int64, microseconds since 1970
inline constexpr std::size_t kDeletedOffset = 144;        // uint8, bit 0: deleted

// Values of the deleted byte. Readers of every program look at bit 0 only; the busy value,
// which also has it, marks a slot whose name this system is writing or clearing, so that no
// reader compares a half-written name and no two writers take the same slot.
inline constexpr uint8_t kLive = 0;
inline constexpr uint8_t kDeletedFree = 1;
inline constexpr uint8_t kBusy = 3;
inline constexpr uint8_t kDeletedBit = 1;

static_assert(kSlotsOffset + kSlotSize * kMaxApps == kObjectSize);
static_assert(kSlotsOffset % 8 == 0 && kSlotSize % 8 == 0 && kTimestampOffset % 8 == 0,
              "the 64-bit field of every slot is aligned for atomic access");

}  // namespace kestrom::windowstate
