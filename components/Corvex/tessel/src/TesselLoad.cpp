#define TESSEL_LOG_SOURCE "Tessel_IO"

#include "Crc32.h"
#include "TesselCore.h"
#include "tessel/AESCrypt.h"
#include "tessel/CodedOutputData.h"
#include "tessel/FileLock.h"
#include "tessel/FileUtil.h"
#include "tessel/MiniPBCoder.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {

void Tessel::checkLoadData() {
    if (m_needLoadFromFile) {
        ProcessGuard shared(m_sharedProcessLock.get());
        m_needLoadFromFile = false;
        loadFromFile();
        return;
    }
    if (!isMultiProcess() || !m_metaFile->isFileValid()) {
        return;
    }
    ProcessGuard shared(m_sharedProcessLock.get());
    TesselMetaInfo metaInfo;
    metaInfo.read(m_metaFile->getMemory());
    if (m_metaInfo.m_sequence != metaInfo.m_sequence) {
        TesselInfo("[%s] oldSeq %u, newSeq %u", m_mmapID.c_str(), m_metaInfo.m_sequence,
                   metaInfo.m_sequence);
        clearMemoryCache(false);
        loadFromFile();
        notifyContentChanged();
    } else if (m_metaInfo.m_crcDigest != metaInfo.m_crcDigest ||
               m_metaInfo.m_actualSize != metaInfo.m_actualSize) {
        partialLoadFromFile();
        notifyContentChanged();
    }
}

void Tessel::loadFromFile() {
    // A load may write (the record's first version, a fall-back, a discard, a recovery). Taking
    // the exclusive lock only at that point could let another process append in between, when
    // the shared lock is given up to upgrade, and the write would then erase those appends.
    InterProcessLock* loadLock =
        isReadOnly() ? m_sharedProcessLock.get() : m_exclusiveProcessLock.get();
    ProcessGuard guard(loadLock);
    loadMetaInfoAndCheck();
    // The mapping is made when the instance is opened; another process may have grown the file
    // since, and a load through the shorter mapping would take the region as cut off.
    if (m_file->isFileValid() && m_file->getActualFileSize() != m_file->getFileSize()) {
        m_file->clearMemoryCache();
    }
    if (!m_file->isFileValid()) {
        m_file->reloadFromFile(m_expectedCapacity);
    }
    if (!m_file->isFileValid()) {
        TesselError("file [%s] not valid", m_path.c_str());
        m_needLoadFromFile = false;
        return;
    }
    if (restoreInterruptedRewrite()) {
        // The record put back may differ in its flags too.
        loadMetaInfoAndCheck();
    }
    resetCrypterIV();

    bool loadFromFile = false;
    bool needFullWriteback = false;
    checkDataValid(loadFromFile, needFullWriteback);
    const size_t fileSize = m_file->getFileSize();
    TesselInfo(
        "loading [%s] with %zu actual size, file size %zu, InterProcess %d, meta info "
        "version:%u",
        m_mmapID.c_str(), m_actualSize, fileSize, isMultiProcess() ? 1 : 0, m_metaInfo.m_version);
    if (loadFromFile && m_actualSize > 0) {
        TesselInfo("loading [%s] with crc %u sequence %u version %u", m_mmapID.c_str(),
                   m_metaInfo.m_crcDigest, m_metaInfo.m_sequence, m_metaInfo.m_version);
        clearDictionary();
        decodeRegion(0, needFullWriteback);
        m_output = std::make_unique<CodedOutputData>(regionPtr(), fileSize - kRegionOffset);
        m_output->seek(m_actualSize);
        // A read-only store recovers in memory only; both of its mappings are read-only.
        if (needFullWriteback && !isReadOnly()) {
            fullWriteback();
        }
    } else {
        ProcessGuard exclusive(m_exclusiveProcessLock.get());
        m_output = std::make_unique<CodedOutputData>(regionPtr(), fileSize - kRegionOffset);
        if (m_actualSize > 0) {
            writeActualSize(0, 0, nullptr, true);
            sync(MMAP_SYNC);
        } else {
            writeActualSize(0, 0, nullptr, false);
        }
    }
    TesselInfo("loaded [%s] with %zu key-values", m_mmapID.c_str(), dictionarySize());
    m_needLoadFromFile = false;
}

void Tessel::decodeRegion(size_t position, bool greedy) {
    TesselBuffer region(regionPtr(), m_actualSize, TesselBufferNoCopy);
    if (m_crypter) {
        if (greedy) {
            MiniPBCoder::greedyDecodeMap(*m_dicCrypt, region, m_crypter.get(), position);
        } else {
            MiniPBCoder::decodeMap(*m_dicCrypt, region, m_crypter.get(), position);
        }
    } else if (greedy) {
        MiniPBCoder::greedyDecodeMap(*m_dic, region, position);
    } else {
        MiniPBCoder::decodeMap(*m_dic, region, position);
    }
}

void Tessel::partialLoadFromFile() {
    if (!m_file->isFileValid()) {
        return;
    }
    m_metaInfo.read(m_metaFile->getMemory());
    const size_t oldActualSize = m_actualSize;
    m_actualSize = readActualSize();
    const size_t fileSize = m_file->getFileSize();
    if (m_actualSize > oldActualSize && m_actualSize < fileSize &&
        m_actualSize + kRegionOffset <= fileSize) {
        const size_t addedSize = m_actualSize - oldActualSize;
        m_crcDigest = crc32Update(m_crcDigest, regionPtr() + oldActualSize, addedSize);
        if (m_crcDigest == m_metaInfo.m_crcDigest) {
            decodeRegion(oldActualSize, true);
            m_output->seek(addedSize);
            m_hasFullWriteback = false;
            return;
        }
        TesselError("m_crcDigest[%u] != m_metaInfo->m_crcDigest[%u]", m_crcDigest,
                    m_metaInfo.m_crcDigest);
    }
    clearMemoryCache(false);
    loadFromFile();
}

void Tessel::loadMetaInfoAndCheck() {
    if (!m_metaFile->isFileValid()) {
        m_metaFile->reloadFromFile();
    }
    if (!m_metaFile->isFileValid()) {
        TesselError("file [%s] not valid", m_crcPath.c_str());
        return;
    }
    checkFileHasDiskError();
    m_metaInfo.read(m_metaFile->getMemory());
    if (m_metaInfo.m_version > TesselVersionHolder) {
        TesselWarning("meta file [%s] in specious state, version %u, flags 0x%llx",
                      m_mmapID.c_str(), m_metaInfo.m_version,
                      static_cast<unsigned long long>(m_metaInfo.m_flags));
        m_metaInfo.m_version = TesselVersionActualSize;
        m_metaInfo.m_flags = 0;
        if (!isReadOnly()) {
            m_metaInfo.write(m_metaFile->getMemory());
        }
    }
    if (m_metaInfo.m_version >= TesselVersionFlag) {
        m_enableKeyExpire = m_metaInfo.hasFlag(TesselMetaInfo::EnableKeyExpire);
        if (m_enableKeyExpire && m_enableCompareBeforeSet) {
            TesselError("enableCompareBeforeSet will be invalid when Expiration is on");
            m_enableCompareBeforeSet = false;
        }
        TesselInfo("meta file [%s] has flag [%llu]", m_mmapID.c_str(),
                   static_cast<unsigned long long>(m_metaInfo.m_flags));
    } else if (m_metaInfo.m_flags != 0) {
        m_metaInfo.m_flags = 0;
        if (!isReadOnly()) {
            m_metaInfo.write(m_metaFile->getMemory());
        }
    }
}

void Tessel::checkFileHasDiskError() {
    // Deleting files is a write; a read-only store only reports what it finds.
    if (m_diskCheckDone || isReadOnly()) {
        return;
    }
    m_diskCheckDone = true;
    bool readFailed = false;
    if (isDiskOfMMAPFileCorrupted(m_metaFile.get(), readFailed)) {
        recreateCorruptedFile(*m_metaFile, 0);
        if (isMultiProcess()) {
            // The descriptor changed; carry the held lock counts over to a lock on the new one.
            auto fileLock = std::make_unique<FileLock>(m_metaFile->getFd());
            for (size_t i = 0; i < m_fileLock->sharedLockCount(); ++i) {
                fileLock->lock(SharedLockType);
            }
            for (size_t i = 0; i < m_fileLock->exclusiveLockCount(); ++i) {
                fileLock->lock(ExclusiveLockType);
            }
            m_fileLock->destroyAndUnLock();
            m_sharedProcessLock->m_fileLock = fileLock.get();
            m_exclusiveProcessLock->m_fileLock = fileLock.get();
            m_fileLock = std::move(fileLock);
        }
    }
    if (isDiskOfMMAPFileCorrupted(m_file.get(), readFailed)) {
        recreateCorruptedFile(*m_file, m_expectedCapacity);
    }
}

void Tessel::recreateCorruptedFile(MemoryFile& file, size_t capacity) {
    file.clearMemoryCache();
    deleteFile(file.getPath());
    file.reloadFromFile(capacity);
}

size_t Tessel::readActualSize() {
    const uint32_t actualSize = loadFixed32(m_file->getMemory());
    if (m_metaInfo.m_version >= TesselVersionActualSize && m_metaInfo.m_actualSize != actualSize) {
        TesselWarning("[%s] actual size %u, meta actual size %u", m_mmapID.c_str(), actualSize,
                      m_metaInfo.m_actualSize);
        return m_metaInfo.m_actualSize;
    }
    return actualSize;
}

bool Tessel::checkFileCRCValid(size_t actualSize, uint32_t crcDigest) {
    m_crcDigest = crcOfRegion(actualSize);
    if (m_crcDigest == crcDigest) {
        return true;
    }
    _TesselLogWithLevel(TesselLogError, "Tessel", __func__, __LINE__,
                        "check crc [%s] fail, crc32:%u, m_crcDigest:%u", m_mmapID.c_str(),
                        crcDigest, m_crcDigest);
    return false;
}

void Tessel::checkDataValid(bool& loadFromFile, bool& needFullWriteback) {
    loadFromFile = false;
    needFullWriteback = false;
    m_actualSize = readActualSize();
    const size_t fileSize = m_file->getFileSize();
    if (m_actualSize < fileSize && m_actualSize + kRegionOffset <= fileSize) {
        if (checkFileCRCValid(m_actualSize, m_metaInfo.m_crcDigest)) {
            loadFromFile = true;
            return;
        }
        checkLastConfirmedInfo(fileSize, loadFromFile);
        if (loadFromFile) {
            return;
        }
        const auto strategic = onTesselFileError(TesselErrorType::CRCCheckFail);
        if (strategic == TesselRecoverStrategic::OnErrorRecover) {
            loadFromFile = true;
            needFullWriteback = true;
        }
        TesselInfo("recover strategic for [%s] is %d", m_mmapID.c_str(),
                   static_cast<int>(strategic));
        return;
    }
    TesselError("check [%s] error: %zu size in total, file size is %zu", m_mmapID.c_str(),
                m_actualSize, fileSize);
    checkLastConfirmedInfo(fileSize, loadFromFile);
    if (loadFromFile) {
        return;
    }
    const auto strategic = onTesselFileError(TesselErrorType::FileLength);
    if (strategic == TesselRecoverStrategic::OnErrorRecover) {
        // Only the in-memory size changes here; the compaction that follows records it.
        m_actualSize = fileSize - kRegionOffset;
        loadFromFile = true;
        needFullWriteback = true;
    }
    TesselInfo("recover strategic for [%s] is %d", m_mmapID.c_str(), static_cast<int>(strategic));
}

void Tessel::checkLastConfirmedInfo(size_t fileSize, bool& loadFromFile) {
    if (m_metaInfo.m_version < TesselVersionActualSize) {
        return;
    }
    const uint32_t oldStyleActualSize = loadFixed32(m_file->getMemory());
    if (oldStyleActualSize != m_actualSize) {
        TesselWarning("oldStyleActualSize %u not equal to meta actual size %lu", oldStyleActualSize,
                      static_cast<unsigned long>(m_actualSize));
        if (oldStyleActualSize + kRegionOffset > fileSize || oldStyleActualSize >= fileSize) {
            TesselWarning("oldStyleActualSize %u greater than file size %lu", oldStyleActualSize,
                          static_cast<unsigned long>(fileSize));
        } else if (checkFileCRCValid(oldStyleActualSize, m_metaInfo.m_crcDigest)) {
            TesselInfo("looks like [%s] been downgrade & upgrade again", m_mmapID.c_str());
            loadFromFile = true;
            writeActualSize(oldStyleActualSize, m_metaInfo.m_crcDigest, nullptr, false);
            return;
        }
    }
    const uint32_t lastActualSize = m_metaInfo.m_lastConfirmedActualSize;
    if (lastActualSize + kRegionOffset > fileSize || lastActualSize >= fileSize) {
        TesselError("check [%s] error: lastActualSize %u, file size is %u", m_mmapID.c_str(),
                    lastActualSize, static_cast<uint32_t>(fileSize));
        return;
    }
    if (checkFileCRCValid(lastActualSize, m_metaInfo.m_lastConfirmedCRCDigest)) {
        loadFromFile = true;
        writeActualSize(lastActualSize, m_metaInfo.m_lastConfirmedCRCDigest, nullptr, false);
    } else {
        TesselError("check [%s] error: lastActualSize %u, lastActualCRC %u", m_mmapID.c_str(),
                    lastActualSize, m_metaInfo.m_lastConfirmedCRCDigest);
    }
}

}  // namespace tessel
