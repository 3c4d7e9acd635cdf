#include "tessel/MemoryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "tessel/FileLock.h"
#include "tessel/FileUtil.h"
#include "tessel/TesselLog.h"

namespace tessel {

size_t DEFAULT_MMAP_SIZE = getPageSize();

namespace {

// The unit also for mapped files opened by other static initialisers, before this file's own
// initialisation has run (DEFAULT_MMAP_SIZE is then still zero).
size_t pageUnit() {
    if (DEFAULT_MMAP_SIZE == 0) {
        DEFAULT_MMAP_SIZE = getPageSize();
    }
    return DEFAULT_MMAP_SIZE;
}

// At least one page, and a whole number of pages.
size_t roundUpToPages(size_t size) {
    const size_t page = pageUnit();
    if (size < page || size % page != 0) {
        return (size / page + 1) * page;
    }
    return size;
}

bool fitsWithoutGrowth(size_t fileSize, size_t wanted) {
    return fileSize >= wanted && fileSize % pageUnit() == 0;
}

}  // namespace

MemoryFile::MemoryFile(std::string path, size_t expectedCapacity, bool readOnly, bool mayflyFD)
    : m_diskFile(std::move(path),
                 readOnly ? OpenFlag::ReadOnly : OpenFlag::ReadWrite | OpenFlag::Create),
      m_readOnly(readOnly),
      m_isMayflyFD(mayflyFD) {
    reloadFromFile(expectedCapacity);
}

MemoryFile::~MemoryFile() { clearMemoryCache(); }

bool MemoryFile::isFileValid() const {
    return (m_isMayflyFD || m_diskFile.isFileValid()) && m_size > 0 && m_ptr != nullptr;
}

size_t MemoryFile::getActualFileSize() const {
    if (!m_isMayflyFD && !m_diskFile.isFileValid()) {
        return 0;
    }
    return m_diskFile.getActualFileSize();
}

int MemoryFile::getFd() {
    if (m_isMayflyFD) {
        openIfNeeded();
    }
    return m_diskFile.getFd();
}

bool MemoryFile::openIfNeeded() { return m_diskFile.open(); }

void MemoryFile::cleanMayflyFD() {
    if (m_isMayflyFD) {
        m_diskFile.close();
    }
}

void MemoryFile::reloadFromFile(size_t expectedCapacity) {
    if (isFileValid()) {
        TesselWarning("calling reloadFromFile while the cache [%s] is still valid",
                      getPath().c_str());
        clearMemoryCache();
    }
    if (!openIfNeeded()) {
        return;
    }
    FileLock fileLock(m_diskFile.getFd());
    fileLock.lock(SharedLockType);
    m_size = currentFileSize();
    if (m_readOnly) {
        mmap(&fileLock);
    } else {
        const size_t wanted = roundUpToPages(expectedCapacity);
        if (!fitsWithoutGrowth(m_size, wanted)) {
            // Taking the exclusive lock may drop the shared one first, so another process can
            // set the file up and write into it meanwhile: the size read before is stale, and
            // growing from it would zero what that process wrote.
            fileLock.lock(ExclusiveLockType);
            m_size = currentFileSize();
        }
        if (fitsWithoutGrowth(m_size, wanted)) {
            mmap(&fileLock);
        } else {
            const size_t grown = (m_size / pageUnit() + 1) * pageUnit();
            truncate(std::max(wanted, grown), &fileLock);
        }
    }
    // A mayfly descriptor was unlocked and closed by the mapping; the lock releases the rest.
}

size_t MemoryFile::currentFileSize() {
    size_t fileSize = 0;
    tessel::getFileSize(m_diskFile.getFd(), fileSize);
    return fileSize;
}

bool MemoryFile::truncate(size_t size, FileLock* fileLock) {
    if (m_isMayflyFD) {
        openIfNeeded();
    }
    if (!m_diskFile.isFileValid()) {
        return false;
    }
    if (size == m_size) {
        return true;
    }
    if (m_readOnly) {
        return false;
    }
    const size_t oldSize = m_size;
    m_size = roundUpToPages(size);
    const int fd = m_diskFile.getFd();
    if (::ftruncate(fd, static_cast<off_t>(m_size)) != 0) {
        TesselError("fail to truncate [%s] to size %zu, %s", getPath().c_str(), m_size,
                    strerror(errno));
        m_size = oldSize;
        return false;
    }
    if (m_size > oldSize && !zeroFillFile(fd, oldSize, m_size - oldSize)) {
        TesselError("fail to zeroFile [%s] to size %zu, %s", getPath().c_str(), m_size,
                    strerror(errno));
        m_size = oldSize;
        if (::ftruncate(fd, static_cast<off_t>(oldSize)) == 0) {
            TesselError("success to truncate [%s] back to size %zu", getPath().c_str(), oldSize);
            TesselError("after truncate, file size = %zu", m_diskFile.getActualFileSize());
        } else {
            TesselError("failed to truncate back [%s] to size %zu, %s", getPath().c_str(), oldSize,
                        strerror(errno));
        }
        return false;
    }
    if (m_ptr != nullptr) {
        if (::munmap(m_ptr, oldSize) != 0) {
            TesselError("fail to munmap [%s], %s", getPath().c_str(), strerror(errno));
        }
    }
    return mmap(fileLock);
}

bool MemoryFile::mmap(FileLock* fileLock) {
    const int mode = m_readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* oldPtr = m_ptr;
    void* ptr = ::mmap(oldPtr, m_size, mode, MAP_SHARED, m_diskFile.getFd(), 0);
    if (ptr == MAP_FAILED) {
        TesselError("fail to mmap [%s], mode 0x%x, %s", getPath().c_str(), mode, strerror(errno));
        m_ptr = nullptr;
        clearMemoryCache();
        return false;
    }
    m_ptr = ptr;
    TesselInfo("mmap to address [%p], oldPtr [%p], [%s]", m_ptr, oldPtr, getPath().c_str());
    if (m_isMayflyFD) {
        if (fileLock != nullptr) {
            fileLock->destroyAndUnLock();
        }
        m_diskFile.close();
    }
    return true;
}

bool MemoryFile::msync(SyncFlag syncFlag) {
    if (m_readOnly) {
        return true;
    }
    if (m_ptr == nullptr) {
        return false;
    }
    if (::msync(m_ptr, m_size, syncFlag == MMAP_SYNC ? MS_SYNC : MS_ASYNC) != 0) {
        TesselError("fail to msync [%s], %s", getPath().c_str(), strerror(errno));
        return false;
    }
    return true;
}

void MemoryFile::clearMemoryCache() {
    if (m_ptr != nullptr && m_size > 0) {
        if (::munmap(m_ptr, m_size) != 0) {
            TesselError("fail to munmap [%s], %s", getPath().c_str(), strerror(errno));
        }
    }
    m_ptr = nullptr;
    m_diskFile.close();
    m_size = 0;
}

}  // namespace tessel
