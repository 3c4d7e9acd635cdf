#define TESSEL_LOG_SOURCE "Tessel_OSX"

#include <utility>

#include "TypedValueCoder.h"
#include "tessel/InterProcessLock.h"
#include "tessel/KeyValueHolder.h"
#include "tessel/KeyValueHolderCrypt.h"
#include "tessel/MemoryFile.h"
#include "tessel/ScopedLock.h"
#include "tessel/Tessel.h"
#include "tessel/TesselBuffer.h"
#include "tessel/TesselLog.h"
#include "tessel/ThreadLock.h"

namespace tessel {
bool Tessel::containsKey(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    ScopedLock<ThreadLock> guard(m_lock.get());
    checkLoadData();
    if (m_enableKeyExpire) {
        return getDataForKey(key).length() != 0;
    }
    return m_crypter ? m_dicCrypt && m_dicCrypt->count(key) != 0
                     : m_dic && m_dic->contains(key, keyRegion());
}

size_t Tessel::count(bool filterExpire) {
    ScopedLock<ThreadLock> guard(m_lock.get());
    checkLoadData();
    if (filterExpire && m_enableKeyExpire) {
        ScopedLock<InterProcessLock> exclusive(m_exclusiveProcessLock.get());
        fullWriteback(nullptr, true);
    }
    return dictionarySize();
}

std::vector<std::string> Tessel::allKeys(bool filterExpire) {
    ScopedLock<ThreadLock> guard(m_lock.get());
    checkLoadData();
    if (filterExpire && m_enableKeyExpire) {
        ScopedLock<InterProcessLock> exclusive(m_exclusiveProcessLock.get());
        fullWriteback(nullptr, true);
    }
    return allKeysInDictionary();
}

size_t Tessel::totalSize() {
    ScopedLock<ThreadLock> guard(m_lock.get());
    checkLoadData();
    return m_file ? m_file->getFileSize() : 0;
}

size_t Tessel::actualSize() {
    ScopedLock<ThreadLock> guard(m_lock.get());
    checkLoadData();
    return m_actualSize;
}

void Tessel::enumerateKeys(const std::function<void(const std::string& key, bool& stop)>& block) {
    if (!block) {
        return;
    }
    ScopedLock<ThreadLock> guard(m_lock.get());
    checkLoadData();
    TesselInfo("enumerate [%s] begin", m_mmapID.c_str());
    for (const auto& key : allKeysInDictionary()) {
        bool stop = false;
        block(key, stop);
        if (stop) {
            break;
        }
    }
    TesselInfo("enumerate [%s] finish", m_mmapID.c_str());
}

bool Tessel::removeValuesForKeys(const std::vector<std::string>& keys) {
    if (isReadOnly()) {
        TesselWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    if (keys.empty()) {
        return true;
    }
    if (keys.size() == 1) {
        return removeValueForKey(keys.front());
    }
    ScopedLock<ThreadLock> guard(m_lock.get());
    ScopedLock<InterProcessLock> exclusive(m_exclusiveProcessLock.get());
    checkLoadData();
    size_t deleted = 0;
    for (const auto& key : keys) {
        if (key.empty()) {
            continue;
        }
        deleted += m_crypter ? (m_dicCrypt ? m_dicCrypt->erase(key) : 0)
                             : (m_dic && m_dic->erase(key, keyRegion()) ? 1 : 0);
    }
    if (deleted == 0) {
        return true;
    }
    m_hasFullWriteback = false;
    return fullWriteback();
}

size_t Tessel::importFrom(Tessel* src) {
    if (src == nullptr) {
        return 0;
    }
    TesselInfo("importing from [%s] to [%s]", src->m_mmapID.c_str(), m_mmapID.c_str());
    if (isReadOnly()) {
        TesselWarning("[%s] file readonly", m_mmapID.c_str());
        return 0;
    }
    ScopedLock<ThreadLock> guard(m_lock.get());
    ScopedLock<InterProcessLock> exclusive(m_exclusiveProcessLock.get());
    ScopedLock<ThreadLock> srcGuard(src->m_lock.get());
    ScopedLock<InterProcessLock> srcExclusive(src->m_exclusiveProcessLock.get());
    checkLoadData();
    src->checkLoadData();
    if (!isFileValid() || !src->isFileValid()) {
        TesselWarning("[%s] or [%s] file not valid", m_mmapID.c_str(), src->m_mmapID.c_str());
        return 0;
    }

    const uint32_t duration = m_expiredInSeconds;
    size_t count = 0;
    // Keys are listed first: reading an expired key removes it from the source's dictionary.
    const auto keys = src->allKeysInDictionary();
    for (const auto& key : keys) {
        const TesselBuffer value = src->getDataForKey(key);
        if (value.length() == 0) {
            continue;
        }
        // A private copy: the source's bytes may move when either store compacts.
        TesselBuffer copy = m_enableKeyExpire ? appendDueDate(value, duration)
                                              : TesselBuffer(value.getPtr(), value.length());
        if (setDataForKey(std::move(copy), key)) {
            ++count;
        }
    }
    TesselInfo("imported %zu from [%s] to [%s]", count, src->m_mmapID.c_str(), m_mmapID.c_str());
    return count;
}

}  // namespace tessel
