#include "tessel/TesselMetaInfo.h"

#include <cstring>

namespace tessel {

// The record is stored in host order; the supported processors are little-endian, which is the
// byte order of the file format.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

void TesselMetaInfo::read(const void* src) { std::memcpy(this, src, kRecordSize); }

void TesselMetaInfo::write(void* dst) const { std::memcpy(dst, this, kRecordSize); }

void TesselMetaInfo::writeCRCAndActualSize(void* dst) const {
    auto* base = static_cast<uint8_t*>(dst);
    std::memcpy(base + kCRCOffset, &m_crcDigest, sizeof(m_crcDigest));
    std::memcpy(base + kActualSizeOffset, &m_actualSize, sizeof(m_actualSize));
}

}  // namespace tessel
