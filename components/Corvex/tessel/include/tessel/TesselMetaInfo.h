#pragma once
// The 112-byte meta record at the start of a store's ".crc" file.
//
//   tessel::TesselMetaInfo info;
//   info.read(metaFile.getMemory());
//   info.m_sequence++;
//   info.write(metaFile.getMemory());

#include <cstddef>
#include <cstdint>

namespace tessel {

enum TesselVersion : uint32_t {
    TesselVersionDefault = 0,
    TesselVersionSequence = 1,    // the sequence is meaningful
    TesselVersionRandomIV = 2,    // the IV is meaningful
    TesselVersionActualSize = 3,  // actual size and the last confirmed pair are meaningful
    TesselVersionFlag = 4,        // the flags are meaningful
    TesselVersionHolder = 5,      // the highest version read as consistent
};

constexpr size_t kAESKeyLen = 16;

struct TesselMetaInfo {
    enum Flag : uint64_t {
        EnableKeyExpire = 1ULL << 0,
    };

    uint32_t m_crcDigest = 0;
    uint32_t m_version = TesselVersionSequence;
    uint32_t m_sequence = 0;
    uint8_t m_vector[kAESKeyLen] = {};
    uint32_t m_actualSize = 0;
    uint32_t m_lastConfirmedActualSize = 0;
    uint32_t m_lastConfirmedCRCDigest = 0;
    uint32_t m_reserved[16] = {};
    uint64_t m_flags = 0;

    static constexpr size_t kRecordSize = 112;
    static constexpr size_t kCRCOffset = 0;
    static constexpr size_t kSequenceOffset = 8;
    static constexpr size_t kActualSizeOffset = 28;

    bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag) { m_flags |= flag; }
    void unsetFlag(Flag flag) { m_flags &= ~static_cast<uint64_t>(flag); }

    // `src`/`dst` point at a mapping of at least kRecordSize bytes.
    void read(const void* src);
    // Every other field first, then the CRC and the actual size as writeCRCAndActualSize() does:
    // a rewrite counts as recorded only once those two have changed (TesselRewrite.cpp).
    void write(void* dst) const;
    // Only the CRC (offset 0) and then the actual size (offset 28), the order appends rely on.
    void writeCRCAndActualSize(void* dst) const;
    // Only the sequence.
    static void writeSequence(void* dst, uint32_t sequence);
};

static_assert(sizeof(TesselMetaInfo) == TesselMetaInfo::kRecordSize);
static_assert(offsetof(TesselMetaInfo, m_sequence) == TesselMetaInfo::kSequenceOffset);
static_assert(offsetof(TesselMetaInfo, m_actualSize) == TesselMetaInfo::kActualSizeOffset);
static_assert(offsetof(TesselMetaInfo, m_flags) == 104);

}  // namespace tessel
