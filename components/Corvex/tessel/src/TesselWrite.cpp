#define TESSEL_LOG_SOURCE "Tessel_IO"

#include <stdexcept>
#include <utility>

#include "TesselCore.h"
#include "tessel/AESCrypt.h"
#include "tessel/CodedOutputData.h"
#include "tessel/MiniPBCoder.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {

namespace {

// A buffer over `bytes`: empty, the one `owner` holds when they are its, else a view.
TesselBuffer bufferOf(std::span<const uint8_t> bytes, TesselBuffer& owner) {
    if (bytes.empty()) {
        return {};
    }
    if (owner.length() > 0 && bytes.data() == owner.getPtr()) {
        return TesselBuffer(std::move(owner), bytes.size());
    }
    return TesselBuffer(bytes.data(), bytes.size(), TesselBufferNoCopy);
}

}  // namespace

TesselBuffer Tessel::getDataForKey(std::string_view key) {
    AccessGuard guard(m_lock.get(), m_sharedProcessLock.get());
    TesselBuffer owner;
    const auto bytes = valueBytesForKey(key, owner);
    return bufferOf(bytes, owner);
}

TesselBuffer Tessel::getRawDataForKey(std::string_view key) {
    TesselBuffer owner;
    const auto bytes = rawValueBytesForKey(key, owner);
    return bufferOf(bytes, owner);
}

std::span<const uint8_t> Tessel::valueBytesForKey(std::string_view key, TesselBuffer& owner) {
    // Loading decides whether values carry due dates.
    const auto raw = rawValueBytesForKey(key, owner);
    return m_enableKeyExpire ? withoutDueDate(key, raw, owner) : raw;
}

std::span<const uint8_t> Tessel::rawValueBytesForKey(std::string_view key, TesselBuffer& owner) {
    checkLoadData();
    if (!isFileValid()) {
        return {};
    }
    if (m_crypter) {
        auto itr = m_dicCrypt->find(key);
        if (itr == m_dicCrypt->end()) {
            return {};
        }
        owner = itr->second.toTesselBuffer(regionPtr(), m_crypter.get());
        return {static_cast<const uint8_t*>(owner.getPtr()), owner.length()};
    }
    const KeyValueHolder* holder = m_dic->find(key, regionPtr());
    if (holder == nullptr) {
        return {};
    }
    return {regionPtr() + holder->valueOffset(), holder->valueSize};
}

bool Tessel::setDataForKey(TesselBuffer&& data, const std::string& key, bool isDataHolder) {
    if (key.empty() || (data.length() == 0 && !isDataHolder)) {
        return false;
    }
    if (key.size() > kMaxKeyLength) {
        TesselError("[%s] key of %zu bytes refused: keys are at most %zu bytes", m_mmapID.c_str(),
                    key.size(), kMaxKeyLength);
        return false;
    }
    if (!writableOrWarn()) {
        return false;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    checkLoadData();
    bool ok = m_crypter ? setDataForKeyCrypt(std::move(data), key, isDataHolder)
                        : setDataForKeyPlain(std::move(data), key, isDataHolder);
    if (ok) {
        m_hasFullWriteback = false;
    }
    return ok;
}

bool Tessel::setDataForKeyPlain(TesselBuffer&& data, const std::string& key, bool isDataHolder) {
    AppendResult result;
    if (const KeyValueHolder* holder = m_dic->find(key, keyRegion())) {
        if (m_enableCompareBeforeSet && !m_enableKeyExpire &&
            compareBeforeSetSkips(*holder, data, isDataHolder)) {
            return true;
        }
        const bool override = !isMultiProcess() && m_dic->size() == 1;
        if (m_enableKeyExpire) {
            result = override ? overrideDataWithKey(data, key, isDataHolder)
                              : appendDataWithKey(data, key, isDataHolder);
        } else {
            // Copied out first: making room may move or remap the item it comes from.
            TesselBuffer keyData = keyPartFromFile(*holder);
            const uint32_t keyLength = holder->keySize;
            result = override ? doOverrideDataWithKey(data, keyData, true, keyLength, isDataHolder)
                              : doAppendDataWithKey(data, keyData, true, keyLength, isDataHolder);
        }
    } else {
        const bool override = !isMultiProcess() && m_dic->empty() && m_actualSize > 0;
        result = override ? overrideDataWithKey(data, key, isDataHolder)
                          : appendDataWithKey(data, key, isDataHolder);
    }
    if (!result.ok) {
        return false;
    }
    if (result.regionRestarted) {
        // The region holds this item alone now; the holder of the key's old item (the only one
        // there was) locates bytes that are gone, so it cannot be matched to the key any more.
        m_dic->clear();
    }
    // Looked up again: dropping expired keys while making room may have erased the entry.
    m_dic->insertOrAssign(key, result.holder, regionPtr());
    return true;
}

bool Tessel::setDataForKeyCrypt(TesselBuffer&& data, const std::string& key, bool isDataHolder) {
    if (isDataHolder) {
        const size_t storedSize = data.length() + pbRawVarint32Size(data.length());
        if (!KeyValueHolderCrypt::isValueStoredAsOffset(storedSize)) {
            data = MiniPBCoder::encodeDataWithObject(data);
            isDataHolder = false;
        }
    }
    const bool present = m_dicCrypt->count(key) != 0;
    bool override;
    if (present) {
        override = !isMultiProcess() && m_dicCrypt->size() == 1;
    } else {
        override = !isMultiProcess() && m_dicCrypt->empty() && m_actualSize > 0;
    }
    AppendResult result = writeKeyCrypt(data, key, isDataHolder, override);
    if (!result.ok) {
        return false;
    }
    if (KeyValueHolderCrypt::isValueStoredAsOffset(result.holder.valueSize)) {
        KeyValueHolderCrypt holder(result.holder.keySize, result.holder.valueSize,
                                   result.holder.offset);
        holder.cryptStatus() = result.status;
        m_dicCrypt->insert_or_assign(key, std::move(holder));
    } else {
        m_dicCrypt->insert_or_assign(key, KeyValueHolderCrypt(std::move(data)));
    }
    return true;
}

Tessel::AppendResult Tessel::writeKeyCrypt(const TesselBuffer& data, const std::string& key,
                                           bool isDataHolder, bool override) {
    auto itr = m_dicCrypt->find(key);
    if (itr != m_dicCrypt->end() && itr->second.type() == KeyValueHolderType::Offset) {
        TesselBuffer keyData = keyPartFromFile(itr->second);
        const uint32_t keyLength = itr->second.keySize();
        return override ? doOverrideDataWithKey(data, keyData, true, keyLength, isDataHolder)
                        : doAppendDataWithKey(data, keyData, true, keyLength, isDataHolder);
    }
    return override ? overrideDataWithKey(data, key, isDataHolder)
                    : appendDataWithKey(data, key, isDataHolder);
}

TesselBuffer Tessel::keyPartFromFile(const KeyValueHolder& holder) const {
    // Encoded afresh: the stored length varint may be longer than the shortest form, which the
    // holder of the new item counts with.
    const std::string_view key = TesselMap::keyOf(holder, regionPtr());
    TesselBuffer keyData(pbRawVarint32Size(static_cast<uint32_t>(key.size())) + key.size());
    CodedOutputData output(keyData.getPtr(), keyData.length());
    output.writeString(key);
    return keyData;
}

TesselBuffer Tessel::keyPartFromFile(const KeyValueHolderCrypt& holder) const {
    const size_t length = pbRawVarint32Size(holder.keySize()) + holder.keySize();
    TesselBuffer keyData(length);
    AESCrypt decrypter = m_crypter->cloneWithStatus(holder.cryptStatus());
    decrypter.decrypt(regionPtr() + holder.offset(), keyData.getPtr(), length);
    return keyData;
}

bool Tessel::removeValueForKey(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    if (!writableOrWarn()) {
        return false;
    }
    AccessGuard guard(m_lock.get(), m_exclusiveProcessLock.get());
    checkLoadData();
    return removeDataForKey(std::string(key));
}

bool Tessel::removeDataForKey(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    const TesselBuffer removal;
    AppendResult result;
    if (m_crypter) {
        if (m_dicCrypt->count(key) == 0) {
            return false;
        }
        m_hasFullWriteback = false;
        result = writeKeyCrypt(removal, key, false, false);
        if (result.ok) {
            m_dicCrypt->erase(key);
        }
        return result.ok;
    }
    const KeyValueHolder* holder = m_dic->find(key, keyRegion());
    if (holder == nullptr) {
        return false;
    }
    m_hasFullWriteback = false;
    if (m_enableKeyExpire) {
        result = appendDataWithKey(removal, key, false);
    } else {
        TesselBuffer keyData = keyPartFromFile(*holder);
        result = doAppendDataWithKey(removal, keyData, true, holder->keySize, false);
    }
    if (result.ok) {
        m_dic->erase(key, keyRegion());
    }
    return result.ok;
}

Tessel::AppendResult Tessel::appendDataWithKey(const TesselBuffer& data, const std::string& key,
                                               bool isDataHolder) {
    const TesselBuffer keyData(key.data(), key.size(), TesselBufferNoCopy);
    return doAppendDataWithKey(data, keyData, false, static_cast<uint32_t>(key.size()),
                               isDataHolder);
}

Tessel::AppendResult Tessel::overrideDataWithKey(const TesselBuffer& data, const std::string& key,
                                                 bool isDataHolder) {
    const TesselBuffer keyData(key.data(), key.size(), TesselBufferNoCopy);
    return doOverrideDataWithKey(data, keyData, false, static_cast<uint32_t>(key.size()),
                                 isDataHolder);
}

namespace {

size_t storedValueLength(const TesselBuffer& data, bool isDataHolder) {
    size_t length = data.length();
    return isDataHolder ? length + pbRawVarint32Size(static_cast<uint32_t>(length)) : length;
}

size_t itemSize(const TesselBuffer& keyData, bool isKeyEncoded, size_t valueLength) {
    size_t size = keyData.length();
    if (!isKeyEncoded) {
        size += pbRawVarint32Size(static_cast<uint32_t>(size));
    }
    return size + pbRawVarint32Size(static_cast<uint32_t>(valueLength)) + valueLength;
}

}  // namespace

bool Tessel::writeItem(const TesselBuffer& data, const TesselBuffer& keyData, bool isKeyEncoded,
                       bool isDataHolder) {
    const size_t start = m_output->getPosition();
    try {
        if (isKeyEncoded) {
            m_output->writeRawData(keyData);
        } else {
            m_output->writeData(keyData);
        }
        if (isDataHolder) {
            m_output->writeRawVarint32(static_cast<int32_t>(storedValueLength(data, isDataHolder)));
        }
        m_output->writeData(data);
        return true;
    } catch (const std::exception& e) {
        TesselError("%s", e.what());
    } catch (...) {
        TesselError("append fail");
    }
    // Whatever got written lies past the actual size and is ignored.
    m_output->setPosition(start);
    return false;
}

Tessel::AppendResult Tessel::doAppendDataWithKey(const TesselBuffer& data,
                                                 const TesselBuffer& keyData, bool isKeyEncoded,
                                                 uint32_t keyLength, bool isDataHolder) {
    const size_t valueLength = storedValueLength(data, isDataHolder);
    const size_t size = itemSize(keyData, isKeyEncoded, valueLength);
    AppendResult result;
    ProcessGuard exclusive(m_exclusiveProcessLock.get());
    if (!ensureMemorySize(size) || !isFileValid()) {
        return result;
    }
    if (m_crypter && KeyValueHolderCrypt::isValueStoredAsOffset(valueLength)) {
        m_crypter->getCurStatus(result.status);
    }
    if (!writeItem(data, keyData, isKeyEncoded, isDataHolder)) {
        return result;
    }
    const size_t offset = m_actualSize;
    uint8_t* ptr = regionPtr() + offset;
    if (m_crypter) {
        m_crypter->encrypt(ptr, ptr, size);
    }
    m_actualSize += size;
    updateCRCDigest(ptr, size);
    result.ok = true;
    result.holder = KeyValueHolder(keyLength, static_cast<uint32_t>(valueLength),
                                   static_cast<uint32_t>(offset));
    return result;
}

bool Tessel::checkSizeForOverride(size_t size) {
    if (!isFileValid()) {
        TesselWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    return m_file->getFileSize() >= size + 2 * Fixed32Size;
}

Tessel::AppendResult Tessel::doOverrideDataWithKey(const TesselBuffer& data,
                                                   const TesselBuffer& keyData, bool isKeyEncoded,
                                                   uint32_t keyLength, bool isDataHolder) {
    const size_t valueLength = storedValueLength(data, isDataHolder);
    const size_t size = itemSize(keyData, isKeyEncoded, valueLength);
    if (!checkSizeForOverride(size)) {
        return doAppendDataWithKey(data, keyData, isKeyEncoded, keyLength, isDataHolder);
    }
    // While the item fits behind the others it is appended: only a full region is rewritten, so
    // the journal that keeps the old value safe meanwhile is written once per region, not once
    // per set.
    if (!isDictionaryEmpty() && size < m_output->spaceLeft()) {
        return doAppendDataWithKey(data, keyData, isKeyEncoded, keyLength, isDataHolder);
    }
    AppendResult result;
    if (!beginRewrite(false)) {
        return result;
    }
    resetCrypterIV();
    m_output->reset();
    m_output->writeRawVarint32(
        static_cast<int32_t>(AESCrypt::randomItemSizeHolder(kDefaultSizeHolderWidth)));
    m_actualSize = kDefaultSizeHolderWidth;
    if (m_crypter) {
        m_crypter->encrypt(regionPtr(), regionPtr(), kDefaultSizeHolderWidth);
        if (KeyValueHolderCrypt::isValueStoredAsOffset(valueLength)) {
            m_crypter->getCurStatus(result.status);
        }
    }
    if (!writeItem(data, keyData, isKeyEncoded, isDataHolder)) {
        return result;
    }
    uint8_t* ptr = regionPtr() + kDefaultSizeHolderWidth;
    if (m_crypter) {
        m_crypter->encrypt(ptr, ptr, size);
    }
    m_actualSize = kDefaultSizeHolderWidth + size;
    recalculateCRCDigestOnly();
    endRewrite();
    result.ok = true;
    result.regionRestarted = true;
    result.holder =
        KeyValueHolder(keyLength, static_cast<uint32_t>(valueLength), kDefaultSizeHolderWidth);
    return result;
}

}  // namespace tessel
