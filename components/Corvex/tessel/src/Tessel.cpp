#define TESSEL_LOG_SOURCE "Tessel"

#include "tessel/Tessel.h"

#include <atomic>

#include "TesselCore.h"
#include "TesselLibrary.h"
#include "tessel/AESCrypt.h"
#include "tessel/CodedOutputData.h"
#include "tessel/FileLock.h"
#include "tessel/InterProcessLock.h"
#include "tessel/StorePath.h"
#include "tessel/TesselLog.h"
#include "tessel/ThreadLock.h"

namespace tessel {
namespace {

std::atomic<ErrorHandler> g_errorHandler{nullptr};
std::atomic<ContentChangeHandler> g_contentChangeHandler{nullptr};

size_t roundUpToPages(size_t size) {
    if (size < DEFAULT_MMAP_SIZE) {
        return DEFAULT_MMAP_SIZE;
    }
    return (size + DEFAULT_MMAP_SIZE - 1) / DEFAULT_MMAP_SIZE * DEFAULT_MMAP_SIZE;
}

// The handlers are set under the registry lock when the library is set up; the atomics keep a
// reader on another thread from seeing a torn pointer either way.
template <typename Handler>
void storeHandler(std::atomic<Handler>& slot, Handler handler) {
    ThreadLock* lock = registryLock();
    ThreadGuard guard(lock);
    slot.store(handler);
}

}  // namespace

size_t leadingVarintSize(const void* ptr, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(ptr);
    size_t size = 0;
    while (size < length && size < MaxVarintSize) {
        if ((bytes[size++] & 0x80) == 0) {
            break;
        }
    }
    return size;
}

Tessel::Tessel(const std::string& mmapID, TesselMode mode, const std::string& cryptKey,
               const std::string& rootPath, size_t expectedCapacity)
    : m_mmapID(mmapID),
      m_mode(mode),
      m_path(mappedKVPathWithID(mmapID, rootPath)),
      m_crcPath(crcPathWithPath(m_path)),
      m_journalPath(journalPathWithPath(m_path)),
      m_expectedCapacity(roundUpToPages(expectedCapacity)),
      m_lock(std::make_unique<ThreadLock>()) {
    const bool readOnly = isReadOnly();
    m_metaFile = std::make_unique<MemoryFile>(m_crcPath, 0, readOnly, !isMultiProcess());
    m_fileLock = std::make_unique<FileLock>(isMultiProcess() ? m_metaFile->getFd() : -1);
    m_sharedProcessLock = std::make_unique<InterProcessLock>(m_fileLock.get(), SharedLockType);
    m_sharedProcessLock->m_enable = isMultiProcess();
    m_exclusiveProcessLock =
        std::make_unique<InterProcessLock>(m_fileLock.get(), ExclusiveLockType);
    m_exclusiveProcessLock->m_enable = isMultiProcess();
    {
        // Opening may size a new data file; other processes change its size only under this
        // lock, so the size it starts from cannot be overtaken by their growth.
        ProcessGuard exclusive(readOnly ? nullptr : m_exclusiveProcessLock.get());
        m_file = std::make_unique<MemoryFile>(m_path, m_expectedCapacity, readOnly, true);
    }
    if (!cryptKey.empty()) {
        m_crypter = std::make_unique<AESCrypt>(cryptKey.data(), cryptKey.size());
        m_dicCrypt = std::make_unique<TesselMapCrypt>();
    } else {
        m_dic = std::make_unique<TesselMap>();
    }
}

Tessel::~Tessel() {
    clearMemoryCache(false);
    TesselInfo("destruct [%s]", m_mmapID.c_str());
}

uint8_t* Tessel::regionPtr() const {
    return static_cast<uint8_t*>(m_file->getMemory()) + kRegionOffset;
}

const uint8_t* Tessel::keyRegion() const { return m_file->isFileValid() ? regionPtr() : nullptr; }

bool Tessel::isDictionaryEmpty() const { return dictionarySize() == 0; }

size_t Tessel::dictionarySize() const {
    if (m_crypter) {
        return m_dicCrypt ? m_dicCrypt->size() : 0;
    }
    return m_dic ? m_dic->size() : 0;
}

void Tessel::clearDictionary() {
    if (m_dic) {
        m_dic->clear();
    }
    if (m_dicCrypt) {
        m_dicCrypt->clear();
    }
}

std::vector<std::string> Tessel::allKeysInDictionary() const {
    std::vector<std::string> keys;
    if (m_crypter) {
        if (m_dicCrypt) {
            keys.reserve(m_dicCrypt->size());
            for (const auto& entry : *m_dicCrypt) {
                keys.push_back(entry.first);
            }
        }
        return keys;
    }
    const uint8_t* region = keyRegion();
    if (m_dic && region != nullptr) {
        keys.reserve(m_dic->size());
        for (const KeyValueHolder& holder : *m_dic) {
            keys.emplace_back(TesselMap::keyOf(holder, region));
        }
    }
    return keys;
}

bool Tessel::writableOrWarn() const {
    if (isReadOnly()) {
        _TesselLogWithLevel(TesselLogWarning, "Tessel_IO", __func__, __LINE__, "[%s] file readonly",
                            m_mmapID.c_str());
        return false;
    }
    return true;
}

bool Tessel::loadedAndValidOrWarn() {
    checkLoadData();
    if (!isFileValid() || !m_metaFile->isFileValid()) {
        _TesselLogWithLevel(TesselLogWarning, "Tessel_IO", __func__, __LINE__,
                            "[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    return true;
}

bool Tessel::isFileValid() { return m_file->isFileValid(); }

void Tessel::checkContentChanged() {
    ThreadGuard lock(m_lock.get());
    checkLoadData();
}

void Tessel::resetCrypterIV() {
    if (!m_crypter) {
        return;
    }
    if (m_metaInfo.m_version >= TesselVersionRandomIV) {
        m_crypter->resetIV(m_metaInfo.m_vector, sizeof(m_metaInfo.m_vector));
    } else {
        m_crypter->resetIV();
    }
}

void Tessel::clearMemoryCache(bool keepSpace) {
    ThreadGuard lock(m_lock.get());
    if (m_needLoadFromFile) {
        return;
    }
    TesselInfo("clearMemoryCache [%s]", m_mmapID.c_str());
    m_needLoadFromFile = true;
    m_hasFullWriteback = false;
    clearDictionary();
    resetCrypterIV();
    m_output.reset();
    if (!keepSpace) {
        m_file->clearMemoryCache();
    }
    m_actualSize = 0;
    m_crcDigest = 0;
    m_metaInfo.m_crcDigest = 0;
}

void Tessel::sync(SyncFlag flag) {
    TesselInfo("Tessel::sync, SyncFlag = %d", static_cast<int>(flag));
    ThreadGuard lock(m_lock.get());
    if (m_needLoadFromFile || !isFileValid()) {
        return;
    }
    ProcessGuard exclusive(m_exclusiveProcessLock.get());
    m_file->msync(flag);
    m_metaFile->msync(flag);
}

void Tessel::lock() { m_exclusiveProcessLock->lock(); }

void Tessel::unlock() { m_exclusiveProcessLock->unlock(); }

bool Tessel::try_lock() { return m_exclusiveProcessLock->try_lock(); }

void Tessel::lock_thread() { m_lock->lock(); }

void Tessel::unlock_thread() { m_lock->unlock(); }

bool Tessel::try_lock_thread() { return m_lock->try_lock(); }

void Tessel::shared_lock() {
    m_lock->lock();
    m_sharedProcessLock->lock();
}

void Tessel::shared_unlock() {
    m_sharedProcessLock->unlock();
    m_lock->unlock();
}

void Tessel::registerErrorHandler(ErrorHandler handler) { storeHandler(g_errorHandler, handler); }

void Tessel::unRegisterErrorHandler() { storeHandler<ErrorHandler>(g_errorHandler, nullptr); }

void Tessel::registerContentChangeHandler(ContentChangeHandler handler) {
    storeHandler(g_contentChangeHandler, handler);
}

void Tessel::unRegisterContentChangeHandler() {
    storeHandler<ContentChangeHandler>(g_contentChangeHandler, nullptr);
}

TesselRecoverStrategic Tessel::onTesselFileError(TesselErrorType type) const {
    ErrorHandler handler = g_errorHandler.load();
    return handler ? handler(m_mmapID, type) : TesselRecoverStrategic::OnErrorDiscard;
}

void Tessel::notifyContentChanged() {
    ContentChangeHandler handler = g_contentChangeHandler.load();
    if (handler) {
        handler(m_mmapID);
    }
}

}  // namespace tessel
