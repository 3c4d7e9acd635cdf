#define TESSEL_LOG_SOURCE "Tessel_IO"

#include <cstring>

#include "Crc32.h"
#include "TesselCore.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {

uint32_t Tessel::crcOfRegion(size_t length) const {
    if (!m_file->isFileValid()) {
        return 0;
    }
    return crc32Update(0, regionPtr(), length);
}

void Tessel::oldStyleWriteActualSize(size_t actualSize) {
    m_actualSize = actualSize;
    if (!isReadOnly() && m_file->isFileValid()) {
        storeFixed32(m_file->getMemory(), static_cast<uint32_t>(actualSize));
    }
}

// Order matters for a process that dies half-way: the data file header first, then the CRC and
// last the record's actual size, so a reader never takes an unrecorded item as valid.
bool Tessel::writeActualSize(size_t size, uint32_t crcDigest, const void* iv,
                             bool increaseSequence) {
    oldStyleWriteActualSize(size);
    if (!m_metaFile->isFileValid()) {
        return false;
    }
    bool needsFullWrite = false;
    m_metaInfo.m_actualSize = static_cast<uint32_t>(size);
    m_metaInfo.m_crcDigest = crcDigest;
    m_crcDigest = crcDigest;
    if (m_metaInfo.m_version < TesselVersionSequence) {
        m_metaInfo.m_version = TesselVersionSequence;
        needsFullWrite = true;
    }
    if (iv) {
        std::memcpy(m_metaInfo.m_vector, iv, sizeof(m_metaInfo.m_vector));
        if (m_metaInfo.m_version < TesselVersionRandomIV) {
            m_metaInfo.m_version = TesselVersionRandomIV;
        }
        needsFullWrite = true;
    }
    if (increaseSequence) {
        m_metaInfo.m_sequence++;
        m_metaInfo.m_lastConfirmedActualSize = static_cast<uint32_t>(size);
        m_metaInfo.m_lastConfirmedCRCDigest = crcDigest;
        if (m_metaInfo.m_version < TesselVersionActualSize) {
            m_metaInfo.m_version = TesselVersionActualSize;
        }
        TesselInfo("[%s] increase sequence to %u, crc %u, actualSize %u", m_mmapID.c_str(),
                   m_metaInfo.m_sequence, crcDigest, static_cast<uint32_t>(size));
        needsFullWrite = true;
    }
    if (m_metaInfo.m_version < TesselVersionFlag) {
        m_metaInfo.m_flags = 0;
        m_metaInfo.m_version = TesselVersionFlag;
        needsFullWrite = true;
    }
    if (isReadOnly()) {
        return true;
    }
    if (needsFullWrite) {
        m_metaInfo.write(m_metaFile->getMemory());
    } else {
        m_metaInfo.writeCRCAndActualSize(m_metaFile->getMemory());
    }
    return true;
}

void Tessel::updateCRCDigest(const uint8_t* ptr, size_t length) {
    if (!ptr || length == 0) {
        return;
    }
    m_crcDigest = crc32Update(m_crcDigest, ptr, length);
    writeActualSize(m_actualSize, m_crcDigest, nullptr, false);
}

void Tessel::recalculateCRCDigestOnly() {
    writeActualSize(m_actualSize, crcOfRegion(m_actualSize), nullptr, false);
}

void Tessel::recalculateCRCDigestWithIV(const void* iv) {
    writeActualSize(m_actualSize, crcOfRegion(m_actualSize), iv, true);
}

}  // namespace tessel
