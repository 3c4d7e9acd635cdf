#define TESSEL_LOG_SOURCE "Tessel_IO"

#include <algorithm>
#include <cstring>

#include "TesselCore.h"
#include "tessel/AESCrypt.h"
#include "tessel/CodedOutputData.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

// The key as the cipher uses it: at most 16 bytes, up to its first zero byte.
std::string effectiveKey(const std::string& key) {
    const std::string cut = key.substr(0, AES_KEY_LEN);
    return cut.substr(0, cut.find('\0'));
}

}  // namespace

void Tessel::clearAll(bool keepSpace) {
    TesselInfo("cleaning all key-values from [%s]", m_mmapID.c_str());
    if (!writableOrWarn()) {
        return;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    if (!loadedAndValidOrWarn()) {
        return;
    }
    if (m_file->getFileSize() == m_expectedCapacity && m_actualSize == 0) {
        TesselInfo("nothing to clear for [%s]", m_mmapID.c_str());
        return;
    }
    uint8_t newIV[AES_KEY_LEN];
    AESCrypt::fillRandomIV(newIV);
    if (m_crypter) {
        m_crypter->resetIV(newIV, sizeof(newIV));
    }
    // Recorded before the file is cut: a process dying in between leaves an empty store, not a
    // record of content that is no longer there.
    writeActualSize(0, 0, newIV, true);
    m_metaFile->msync(MMAP_SYNC);
    if (!keepSpace) {
        m_file->truncate(m_expectedCapacity);
    }
    clearMemoryCache(keepSpace);
    loadFromFile();
}

void Tessel::trim() {
    TesselInfo("prepare to trim %s", m_mmapID.c_str());
    if (!writableOrWarn()) {
        return;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    if (!loadedAndValidOrWarn()) {
        return;
    }
    if (m_actualSize == 0) {
        clearAll(false);
        return;
    }
    if (m_file->getFileSize() <= m_expectedCapacity) {
        return;
    }
    fullWriteback();
    const size_t oldSize = m_file->getFileSize();
    size_t fileSize = oldSize;
    while (fileSize > (m_actualSize + kRegionOffset) * 2) {
        fileSize /= 2;
    }
    fileSize = std::max(fileSize, m_expectedCapacity);
    if (oldSize == fileSize) {
        TesselInfo("there's no need to trim %s with size %zu, actualSize %zu", m_mmapID.c_str(),
                   fileSize, m_actualSize);
        return;
    }
    TesselInfo("trimming %s from %zu to %zu, actualSize %zu", m_mmapID.c_str(), oldSize, fileSize,
               m_actualSize);
    if (!m_file->truncate(fileSize)) {
        return;
    }
    fileSize = m_file->getFileSize();
    m_output = std::make_unique<CodedOutputData>(regionPtr(), fileSize - kRegionOffset);
    m_output->seek(m_actualSize);
    // Another process may still map the old, longer file; a sequence step makes it map again
    // before it writes past the new end.
    if (isMultiProcess()) {
        recalculateCRCDigestWithIV(nullptr);
    }
    TesselInfo("finish trim %s from %zu to %zu", m_mmapID.c_str(), oldSize, fileSize);
}

bool Tessel::reKey(const std::string& cryptKey) {
    if (!writableOrWarn()) {
        return false;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    if (!loadedAndValidOrWarn()) {
        return false;
    }
    if (m_crypter && cryptKey.empty()) {
        TesselInfo("reKey to no aes key");
        m_hasFullWriteback = false;
        if (!fullWritebackWith(WriteCipher::Plain, nullptr, false)) {
            return false;
        }
        m_crypter.reset();
        if (!m_dic) {
            m_dic = std::make_unique<TesselMap>();
        }
    } else if (m_crypter || !cryptKey.empty()) {
        if (m_crypter && effectiveKey(cryptKey) == this->cryptKey()) {
            return true;
        }
        TesselInfo(m_crypter ? "reKey with new aes key" : "reKey to a aes key");
        m_hasFullWriteback = false;
        auto newCrypter = std::make_unique<AESCrypt>(cryptKey.data(), cryptKey.size());
        if (!fullWritebackWith(WriteCipher::Given, newCrypter.get(), false)) {
            return false;
        }
        m_crypter = std::move(newCrypter);
        if (!m_dicCrypt) {
            m_dicCrypt = std::make_unique<TesselMapCrypt>();
        }
    } else {
        return true;
    }
    clearMemoryCache(false);
    return true;
}

void Tessel::checkReSetCryptKey(const std::string* cryptKey) {
    ThreadGuard lock(m_lock.get());
    const bool hasKey = cryptKey && !cryptKey->empty();
    if (m_crypter) {
        if (hasKey) {
            if (effectiveKey(*cryptKey) == this->cryptKey()) {
                return;
            }
            _TesselLogWithLevel(TesselLogInfo, "Tessel", __func__, __LINE__, "setting new aes key");
            m_crypter = std::make_unique<AESCrypt>(cryptKey->data(), cryptKey->size());
        } else {
            _TesselLogWithLevel(TesselLogInfo, "Tessel", __func__, __LINE__, "reset aes key");
            m_crypter.reset();
            if (!m_dic) {
                m_dic = std::make_unique<TesselMap>();
            }
        }
    } else {
        if (!hasKey) {
            return;
        }
        _TesselLogWithLevel(TesselLogInfo, "Tessel", __func__, __LINE__, "setting new aes key");
        m_crypter = std::make_unique<AESCrypt>(cryptKey->data(), cryptKey->size());
        if (!m_dicCrypt) {
            m_dicCrypt = std::make_unique<TesselMapCrypt>();
        }
    }
    // What is loaded was decoded with the old cipher; appending behind it with the new one would
    // mix two streams in one region.
    clearMemoryCache(false);
    checkLoadData();
}

std::string Tessel::cryptKey() const {
    if (!m_crypter) {
        return {};
    }
    char key[AES_KEY_LEN + 1] = {};
    m_crypter->getKey(key);
    return std::string(key, strnlen(key, AES_KEY_LEN));
}

}  // namespace tessel
