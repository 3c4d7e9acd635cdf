#include "tessel/TesselMetaInfo.h"

#include <atomic>
#include <cstring>

namespace tessel {

// The record is stored in host order; the supported processors are little-endian, which is the
// byte order of the file format.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

void TesselMetaInfo::read(const void* src) { std::memcpy(this, src, kRecordSize); }

// The fences keep the compiler from moving stores into the mappings across these ones. The
// processor retires stores in program order, so a process killed at any point leaves a prefix of
// them in the shared mappings.

void TesselMetaInfo::write(void* dst) const {
    auto* base = static_cast<uint8_t*>(dst);
    const auto* self = reinterpret_cast<const uint8_t*>(this);
    constexpr size_t kAfterCRC = kCRCOffset + sizeof(m_crcDigest);
    constexpr size_t kAfterActualSize = kActualSizeOffset + sizeof(m_actualSize);
    std::memcpy(base + kAfterCRC, self + kAfterCRC, kActualSizeOffset - kAfterCRC);
    std::memcpy(base + kAfterActualSize, self + kAfterActualSize, kRecordSize - kAfterActualSize);
    writeCRCAndActualSize(dst);
}

void TesselMetaInfo::writeCRCAndActualSize(void* dst) const {
    auto* base = static_cast<uint8_t*>(dst);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(base + kCRCOffset, &m_crcDigest, sizeof(m_crcDigest));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(base + kActualSizeOffset, &m_actualSize, sizeof(m_actualSize));
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void TesselMetaInfo::writeSequence(void* dst, uint32_t sequence) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(static_cast<uint8_t*>(dst) + kSequenceOffset, &sequence, sizeof(sequence));
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace tessel
