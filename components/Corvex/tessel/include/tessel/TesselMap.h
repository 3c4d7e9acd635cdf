#pragma once
// The dictionary of a plain store: for each key, the holder of its latest item in the item
// region. It keeps no copy of the keys. An entry matches a key when the bytes its holder locates
// in the region are that key, so every call that compares keys takes the region, and every
// holder must locate an item of that region whose key is the entry's own. A null region (the
// data file is not mapped) matches nothing.
//
//   tessel::TesselMap dic;
//   tessel::MiniPBCoder::decodeMap(dic, region);
//   if (const tessel::KeyValueHolder* holder = dic.find("answer", region.getPtr())) {
//       tessel::TesselBuffer value = holder->toTesselBuffer(region.getPtr());
//   }
//
// Open addressing with linear probing over 16-byte slots: 32 bits of the key's hash and the
// holder. A lookup reads one slot (a neighbour or two on a collision) and the item, whose key
// lies just before its value; loading a region allocates the table once instead of a node and
// a key string per entry. Growing and sweeping rehash from the kept hash bits, without the
// region.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tessel/KeyValueHolder.h"

namespace tessel {

class TesselMap {
  public:
    struct Slot {
        uint32_t hash = 0;
        // keySize 0 marks a free slot: keys are never empty.
        KeyValueHolder holder;
    };

    // Visits the holders of the entries, in no particular order.
    template <typename SlotT, typename HolderT>
    class Iterator {
      public:
        Iterator(SlotT* slot, SlotT* end) : m_slot(slot), m_end(end) { skipFree(); }
        HolderT& operator*() const { return m_slot->holder; }
        HolderT* operator->() const { return &m_slot->holder; }
        Iterator& operator++() {
            ++m_slot;
            skipFree();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_slot == other.m_slot; }

      private:
        void skipFree() {
            while (m_slot != m_end && m_slot->holder.keySize == 0) {
                ++m_slot;
            }
        }
        SlotT* m_slot;
        SlotT* m_end;
    };
    using iterator = Iterator<Slot, KeyValueHolder>;
    using const_iterator = Iterator<const Slot, const KeyValueHolder>;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Slots allocated.
    size_t capacity() const { return m_capacity; }
    // Drops every entry and the table.
    void clear();
    // Room for `count` entries without growing.
    void reserve(size_t count);
    void swap(TesselMap& other) noexcept;

    // Hash of a key as the table uses it.
    static uint32_t hashOf(std::string_view key);
    // Starts fetching the slot where a key of `hash` is looked for. A loader that hashes a few
    // entries ahead of placing them lets the table's cache misses overlap.
    void prefetch(uint32_t hash) const;

    KeyValueHolder* find(std::string_view key, const void* region);
    const KeyValueHolder* find(std::string_view key, const void* region) const;
    bool contains(std::string_view key, const void* region) const {
        return find(key, region) != nullptr;
    }
    // Adds `key` or replaces its holder. `holder` must locate `key` in `region`, which must not be
    // null.
    void insertOrAssign(std::string_view key, const KeyValueHolder& holder, const void* region) {
        insertOrAssign(key, hashOf(key), holder, region);
    }
    void insertOrAssign(std::string_view key, uint32_t hash, const KeyValueHolder& holder,
                        const void* region);
    // False when `key` was not there.
    bool erase(std::string_view key, const void* region) { return erase(key, hashOf(key), region); }
    bool erase(std::string_view key, uint32_t hash, const void* region);
    // Erases every entry whose holder `drop` accepts; answers how many.
    template <typename Drop>
    size_t eraseIf(Drop&& drop);

    iterator begin() { return {slots(), slots() + m_capacity}; }
    iterator end() { return {slots() + m_capacity, slots() + m_capacity}; }
    const_iterator begin() const { return {slots(), slots() + m_capacity}; }
    const_iterator end() const { return {slots() + m_capacity, slots() + m_capacity}; }

    // The key bytes `holder` locates in `region`.
    static std::string_view keyOf(const KeyValueHolder& holder, const void* region);

  private:
    struct FreeSlots {
        size_t count;
        void operator()(Slot* slots) const noexcept;
    };

    Slot* slots() const { return m_slots.get(); }
    // Index of the slot holding `key`, or of the free slot that ends its probe sequence.
    size_t probe(std::string_view key, uint32_t hash, const void* region) const;
    void rehash(size_t capacity);
    // Puts a holder known to be absent into the table, which has room.
    void place(const Slot& slot);
    void eraseSlot(size_t index);

    std::unique_ptr<Slot[], FreeSlots> m_slots;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

template <typename Drop>
size_t TesselMap::eraseIf(Drop&& drop) {
    size_t dropped = 0;
    for (Slot* slot = slots(); slot != slots() + m_capacity; ++slot) {
        if (slot->holder.keySize != 0 && drop(static_cast<const KeyValueHolder&>(slot->holder))) {
            slot->holder = KeyValueHolder();
            ++dropped;
        }
    }
    if (dropped > 0) {
        // Freed slots may cut the probe sequences of the entries behind them: place anew.
        m_size -= dropped;
        rehash(m_capacity);
    }
    return dropped;
}

}  // namespace tessel
