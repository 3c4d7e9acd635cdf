#include "tessel/TesselMap.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace tessel {
namespace {

static_assert(sizeof(TesselMap::Slot) == 16, "four slots to a cache line");

constexpr size_t kMinCapacity = 16;
constexpr size_t kHugePage = size_t{2} << 20;

size_t hugePagesFor(size_t count) {
    return (count * sizeof(TesselMap::Slot) + kHugePage - 1) / kHugePage * kHugePage;
}

// `count` free slots (all bytes zero). Tables of 2 MB and more get a mapping of their own on
// 2 MB boundaries with transparent huge pages asked for: in a table of a million keys nearly
// every slot read otherwise misses the TLB, and the page walk costs about as much again as the
// cache miss. Heap memory would not do: what the heap hands back may already be backed by small
// pages, and then the hint does not take. Asking is a hint; without huge pages the table works
// the same.
TesselMap::Slot* allocateSlots(size_t count) {
    const size_t bytes = count * sizeof(TesselMap::Slot);
    if (bytes < kHugePage) {
        void* memory = std::calloc(count, sizeof(TesselMap::Slot));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<TesselMap::Slot*>(memory);
    }
    const size_t length = hugePagesFor(count);
    void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Keep the aligned part; give back the head before it and the tail after it.
    auto* raw = static_cast<uint8_t*>(mapped);
    const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
    uint8_t* aligned = raw + ((kHugePage - address % kHugePage) % kHugePage);
    if (aligned > raw) {
        ::munmap(raw, static_cast<size_t>(aligned - raw));
    }
    const size_t tail = static_cast<size_t>(raw + length + kHugePage - (aligned + length));
    if (tail > 0) {
        ::munmap(aligned + length, tail);
    }
    ::madvise(aligned, length, MADV_HUGEPAGE);
    return reinterpret_cast<TesselMap::Slot*>(aligned);
}

void releaseSlots(TesselMap::Slot* slots, size_t count) {
    if (slots == nullptr) {
        return;
    }
    if (count * sizeof(TesselMap::Slot) < kHugePage) {
        std::free(slots);
    } else {
        ::munmap(slots, hugePagesFor(count));
    }
}

template <typename Word>
Word load(const uint8_t* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// At most three quarters of the slots in use: linear probing stays short.
bool fits(size_t count, size_t capacity) { return count <= capacity / 4 * 3; }

}  // namespace

// Keys are short texts, hashed on every read: eight bytes at a time are multiplied into the
// state (the last one to eight in overlapping pieces that cover each byte), and murmur3's
// finaliser spreads every bit into the low bits that pick the slot. Inline and without a call
// into the library, it takes a fraction of std::hash's time on a typical key.
uint32_t TesselMap::hashOf(std::string_view key) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
    size_t left = key.size();
    uint64_t state = 0x9E3779B97F4A7C15ull * (left + 1);
    auto mix = [&state](uint64_t word) {
        state = (state ^ word) * 0xBF58476D1CE4E5B9ull;
        state ^= state >> 31;
    };
    for (; left > 8; left -= 8, bytes += 8) {
        mix(load<uint64_t>(bytes));
    }
    if (left >= 4) {
        mix((uint64_t{load<uint32_t>(bytes)} << 32) | load<uint32_t>(bytes + left - 4));
    } else if (left > 0) {
        mix((uint64_t{bytes[0]} << 16) | (uint64_t{bytes[left / 2]} << 8) | bytes[left - 1]);
    }
    state ^= state >> 33;
    state *= 0xFF51AFD7ED558CCDull;
    state ^= state >> 33;
    state *= 0xC4CEB9FE1A85EC53ull;
    state ^= state >> 33;
    return static_cast<uint32_t>(state);
}

void TesselMap::prefetch(uint32_t hash) const {
    if (m_capacity != 0) {
        __builtin_prefetch(&m_slots[hash & (m_capacity - 1)]);
    }
}

void TesselMap::FreeSlots::operator()(Slot* slots) const noexcept { releaseSlots(slots, count); }

std::string_view TesselMap::keyOf(const KeyValueHolder& holder, const void* region) {
    // Past the key's length varint by its continuation bits: a decoded region may write it in
    // more bytes than the shortest form.
    const auto* item = static_cast<const uint8_t*>(region) + holder.offset;
    while ((*item & 0x80) != 0) {
        ++item;
    }
    return {reinterpret_cast<const char*>(item + 1), holder.keySize};
}

void TesselMap::clear() {
    m_slots.reset();
    m_capacity = 0;
    m_size = 0;
}

void TesselMap::reserve(size_t count) {
    size_t capacity = m_capacity == 0 ? kMinCapacity : m_capacity;
    while (!fits(count, capacity)) {
        capacity *= 2;
    }
    if (capacity != m_capacity) {
        rehash(capacity);
    }
}

void TesselMap::swap(TesselMap& other) noexcept {
    m_slots.swap(other.m_slots);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_size, other.m_size);
}

size_t TesselMap::probe(std::string_view key, uint32_t hash, const void* region) const {
    const size_t mask = m_capacity - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.holder.keySize == 0) {
            return i;
        }
        // The key bytes are read only when the hash bits and the length agree.
        if (slot.hash == hash && slot.holder.keySize == key.size() &&
            std::memcmp(keyOf(slot.holder, region).data(), key.data(), key.size()) == 0) {
            return i;
        }
    }
}

const KeyValueHolder* TesselMap::find(std::string_view key, const void* region) const {
    if (m_size == 0 || region == nullptr || key.empty()) {
        return nullptr;
    }
    const Slot& slot = m_slots[probe(key, hashOf(key), region)];
    return slot.holder.keySize != 0 ? &slot.holder : nullptr;
}

KeyValueHolder* TesselMap::find(std::string_view key, const void* region) {
    return const_cast<KeyValueHolder*>(std::as_const(*this).find(key, region));
}

void TesselMap::insertOrAssign(std::string_view key, uint32_t hash, const KeyValueHolder& holder,
                               const void* region) {
    assert(region != nullptr && !key.empty() && holder.keySize == key.size());
    if (region == nullptr || key.empty()) {
        return;
    }
    if (!fits(m_size + 1, m_capacity)) {
        reserve(m_size + 1);
    }
    Slot& slot = m_slots[probe(key, hash, region)];
    if (slot.holder.keySize == 0) {
        ++m_size;
    }
    slot.hash = hash;
    slot.holder = holder;
}

bool TesselMap::erase(std::string_view key, uint32_t hash, const void* region) {
    if (m_size == 0 || region == nullptr || key.empty()) {
        return false;
    }
    const size_t index = probe(key, hash, region);
    if (m_slots[index].holder.keySize == 0) {
        return false;
    }
    eraseSlot(index);
    return true;
}

// Backward-shift deletion: entries after the freed slot move up into it when their home slot
// lies at or before it, so that no probe sequence has a gap and no tombstones are needed.
void TesselMap::eraseSlot(size_t index) {
    const size_t mask = m_capacity - 1;
    size_t hole = index;
    for (size_t next = (hole + 1) & mask; m_slots[next].holder.keySize != 0;
         next = (next + 1) & mask) {
        const size_t home = m_slots[next].hash & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot();
    --m_size;
}

void TesselMap::place(const Slot& slot) {
    const size_t mask = m_capacity - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].holder.keySize != 0) {
        i = (i + 1) & mask;
    }
    m_slots[i] = slot;
}

void TesselMap::rehash(size_t capacity) {
    std::unique_ptr<Slot[], FreeSlots> old(allocateSlots(capacity), FreeSlots{capacity});
    old.swap(m_slots);
    const size_t oldCapacity = std::exchange(m_capacity, capacity);
    for (size_t i = 0; i < oldCapacity; i++) {
        if (old[i].holder.keySize != 0) {
            place(old[i]);
        }
    }
}

}  // namespace tessel
