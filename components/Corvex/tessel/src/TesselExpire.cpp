#define TESSEL_LOG_SOURCE "Tessel_IO"

#include <cstring>
#include <stdexcept>

#include "TesselCore.h"
#include "tessel/CodedInputData.h"
#include "tessel/ExpireDate.h"
#include "tessel/MiniPBCoder.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

using ValueList = std::vector<std::pair<std::string, TesselBuffer>>;

// The due date is the value's last four bytes.
uint32_t dueDateOf(const TesselBuffer& value) {
    return loadFixed32(static_cast<const uint8_t*>(value.getPtr()) + value.length() - Fixed32Size);
}

}  // namespace

bool Tessel::enableAutoKeyExpire(uint32_t expiredInSeconds) {
    if (!writableOrWarn()) {
        return false;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    if (!loadedAndValidOrWarn()) {
        return false;
    }
    if (m_enableCompareBeforeSet) {
        TesselError("enableCompareBeforeSet will be invalid when Expiration is on");
        m_enableCompareBeforeSet = false;
    }
    if (m_expiredInSeconds != expiredInSeconds) {
        TesselInfo("expiredInSeconds: %u", expiredInSeconds);
        m_expiredInSeconds = expiredInSeconds;
    }
    m_enableKeyExpire = true;
    if (m_metaInfo.hasFlag(TesselMetaInfo::EnableKeyExpire)) {
        return true;
    }
    const uint32_t dueDate = expireDateFromDuration(expiredInSeconds);
    TesselInfo("turn on recording expire date for all keys inside [%s] from now %u",
               m_mmapID.c_str(), dueDate);
    m_metaInfo.setFlag(TesselMetaInfo::EnableKeyExpire);
    return rewriteForExpirySwitch(true, dueDate);
}

bool Tessel::disableAutoKeyExpire() {
    if (!writableOrWarn()) {
        return false;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    if (!loadedAndValidOrWarn()) {
        return false;
    }
    m_expiredInSeconds = 0;
    m_enableKeyExpire = false;
    if (!m_metaInfo.hasFlag(TesselMetaInfo::EnableKeyExpire)) {
        return true;
    }
    TesselInfo("erase previous recorded expire date for all keys inside [%s]", m_mmapID.c_str());
    m_metaInfo.unsetFlag(TesselMetaInfo::EnableKeyExpire);
    return rewriteForExpirySwitch(false, ExpireNever);
}

// The record copy already carries the new flag; the rewrite's sequence step writes it out.
bool Tessel::rewriteForExpirySwitch(bool on, uint32_t dueDate) {
    m_metaInfo.m_version = TesselVersionFlag;
    if (m_file->getFileSize() != m_expectedCapacity || m_actualSize != 0) {
        ValueList list = on ? valuesWithExpireDate(dueDate) : valuesWithoutExpireDate();
        return writeBackFromList(list);
    }
    if (on) {
        TesselInfo("file is new, don't need a full writeback [%s], just update meta file",
                   m_mmapID.c_str());
    } else {
        TesselInfo("file is new, don't need a full write-back [%s], just update meta file",
                   m_mmapID.c_str());
    }
    writeActualSize(0, 0, nullptr, true);
    m_metaFile->msync(MMAP_SYNC);
    return true;
}

ValueList Tessel::valuesWithExpireDate(uint32_t dueDate) {
    ValueList list;
    for (const std::string& key : allKeysInDictionary()) {
        TesselBuffer value = getRawDataForKey(key);
        TesselBuffer stamped(value.length() + Fixed32Size);
        std::memcpy(stamped.getPtr(), value.getPtr(), value.length());
        storeFixed32(static_cast<uint8_t*>(stamped.getPtr()) + value.length(), dueDate);
        list.emplace_back(key, std::move(stamped));
    }
    return list;
}

ValueList Tessel::valuesWithoutExpireDate() {
    ValueList list;
    for (const std::string& key : allKeysInDictionary()) {
        TesselBuffer value = getRawDataForKey(key);
        // A value too short to carry a due date is kept as it is.
        const size_t length =
            value.length() >= Fixed32Size ? value.length() - Fixed32Size : value.length();
        list.emplace_back(key, TesselBuffer(value.getPtr(), length, TesselBufferCopy));
    }
    return list;
}

bool Tessel::writeBackFromList(ValueList& list) {
    const TesselBuffer encoded = MiniPBCoder::encodeDataWithObject(list);
    const size_t prefix = leadingVarintSize(encoded.getPtr(), encoded.length());
    const size_t totalSize = encoded.length() - prefix + kDefaultSizeHolderWidth;
    list.clear();
    clearDictionary();
    TesselBuffer data(encoded.getPtr(), encoded.length(), TesselBufferNoCopy);
    const size_t fileSize = m_file->getFileSize();
    bool ok;
    if (fileSize < totalSize + kRegionOffset) {
        ok = expandAndWriteBack(totalSize - fileSize + kRegionOffset, {std::move(data), totalSize},
                                true);
    } else {
        ok = doFullWriteBack({std::move(data), totalSize}, WriteCipher::Current, nullptr, true);
    }
    clearMemoryCache(false);
    return ok;
}

size_t Tessel::filterExpiredKeys() {
    if (!m_enableKeyExpire || isDictionaryEmpty()) {
        return 0;
    }
    ProcessGuard shared(m_sharedProcessLock.get());
    const uint32_t now = getCurrentTimeInSecond();
    TesselInfo("filtering expired keys inside [%s] now: %u, m_expiredInSeconds: %u",
               m_mmapID.c_str(), now, m_expiredInSeconds);
    // False for a value too short to carry a due date: it is kept.
    auto expired = [now](std::string_view key, const TesselBuffer& value) {
        if (value.length() < Fixed32Size) {
            TesselWarning("key [%.*s] has invalid value size %u", static_cast<int>(key.size()),
                          key.data(), static_cast<uint32_t>(value.length()));
            return false;
        }
        const uint32_t dueDate = dueDateOf(value);
        if (!isExpired(dueDate, now)) {
            return false;
        }
        TesselInfo("deleting expired key [%.*s], due date %u", static_cast<int>(key.size()),
                   key.data(), dueDate);
        return true;
    };
    size_t count = 0;
    if (m_crypter) {
        for (auto itr = m_dicCrypt->begin(); itr != m_dicCrypt->end();) {
            if (expired(itr->first, itr->second.toTesselBuffer(regionPtr(), m_crypter.get()))) {
                itr = m_dicCrypt->erase(itr);
                ++count;
            } else {
                ++itr;
            }
        }
    } else {
        const uint8_t* region = regionPtr();
        count = m_dic->eraseIf([&](const KeyValueHolder& holder) {
            return expired(TesselMap::keyOf(holder, region), holder.toTesselBuffer(region));
        });
    }
    if (count > 0) {
        TesselInfo("deleted %zu expired keys inside [%s]", count, m_mmapID.c_str());
    }
    return count;
}

std::span<const uint8_t> Tessel::withoutDueDate(std::string_view key, std::span<const uint8_t> raw,
                                                TesselBuffer& owner) {
    if (raw.empty()) {
        return raw;
    }
    if (raw.size() < Fixed32Size) {
        TesselWarning("key [%s] has invalid value size %u", std::string(key).c_str(),
                      static_cast<uint32_t>(raw.size()));
        return raw;
    }
    const uint32_t dueDate = loadFixed32(raw.data() + raw.size() - Fixed32Size);
    if (isExpired(dueDate, getCurrentTimeInSecond())) {
        TesselInfo("deleting expired key [%s] in tessel [%s], due date %u",
                   std::string(key).c_str(), m_mmapID.c_str(), dueDate);
        owner = TesselBuffer();
        removeValueForKey(key);
        return {};
    }
    return raw.first(raw.size() - Fixed32Size);
}

uint32_t Tessel::getExpireTimeForKey(std::string_view key) {
    AccessGuard guard(m_lock.get(), m_sharedProcessLock.get());
    checkLoadData();
    if (!m_enableKeyExpire || key.empty()) {
        return ExpireNever;
    }
    const TesselBuffer raw = getRawDataForKey(std::string(key));
    if (raw.length() == 0) {
        return ExpireNever;
    }
    if (raw.length() < Fixed32Size) {
        TesselWarning("key [%s] has invalid value size %u", std::string(key).c_str(),
                      static_cast<uint32_t>(raw.length()));
        return ExpireNever;
    }
    return dueDateOf(raw);
}

bool Tessel::isExpirationEnabled() {
    ThreadGuard lock(m_lock.get());
    checkLoadData();
    return m_enableKeyExpire;
}

bool Tessel::isCompareBeforeSetEnabled() {
    ThreadGuard lock(m_lock.get());
    checkLoadData();
    return m_enableCompareBeforeSet;
}

bool Tessel::enableCompareBeforeSet() {
    TesselInfo("enableCompareBeforeSet for [%s]", m_mmapID.c_str());
    return switchCompareBeforeSet(true);
}

bool Tessel::disableCompareBeforeSet() {
    TesselInfo("disableCompareBeforeSet for [%s]", m_mmapID.c_str());
    return switchCompareBeforeSet(false);
}

bool Tessel::switchCompareBeforeSet(bool on) {
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    if (m_enableKeyExpire || m_crypter) {
        return false;
    }
    m_enableCompareBeforeSet = on;
    return true;
}

bool Tessel::compareBeforeSetSkips(const KeyValueHolder& holder, const TesselBuffer& data,
                                   bool isDataHolder) {
    const TesselBuffer stored = holder.toTesselBuffer(regionPtr());
    try {
        if (isDataHolder) {
            return CodedInputData::readRealData(stored) == data;
        }
        return stored == data;
    } catch (const std::exception& e) {
        TesselWarning("compareBeforeSet exception: %s", e.what());
    } catch (...) {
        TesselWarning("compareBeforeSet fail");
    }
    return false;
}

}  // namespace tessel
