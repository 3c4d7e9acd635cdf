#define TESSEL_LOG_SOURCE "Tessel_IO"

#include <algorithm>
#include <cstring>
#include <vector>

#include "TesselCore.h"
#include "tessel/AESCrypt.h"
#include "tessel/CodedOutputData.h"
#include "tessel/MiniPBCoder.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

// A varint32 of exactly `width` bytes holding a random value that carries no meaning.
void writeSizeHolder(uint8_t* ptr, uint32_t width) {
    uint32_t value = AESCrypt::randomItemSizeHolder(width);
    for (uint32_t i = 0; i + 1 < width; ++i) {
        ptr[i] = static_cast<uint8_t>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    ptr[width - 1] = static_cast<uint8_t>(value);
}

size_t itemLength(const KeyValueHolder& holder) { return holder.computedKVSize + holder.valueSize; }

size_t itemLength(const KeyValueHolderCrypt& holder) {
    return holder.pbKeyValueSize() + holder.keySize() + holder.realValueSize();
}

uint32_t itemOffset(const KeyValueHolder& holder) { return holder.offset; }
uint32_t itemOffset(const KeyValueHolderCrypt& holder) { return holder.offset(); }

// What the dictionaries' iterators give: a holder, or a key and its holder.
KeyValueHolder& holderOf(KeyValueHolder& holder) { return holder; }
template <typename Entry>
auto& holderOf(Entry& entry) {
    return entry.second;
}

// Items sorted by offset and cut into runs of adjacent items, so each run moves as one block.
template <typename Holder>
struct Runs {
    std::vector<Holder*> items;
    std::vector<std::pair<size_t, size_t>> ranges;  // [first item index, end item index)

    template <typename Map, typename Filter>
    Runs(Map& dic, Filter keep) {
        for (auto& entry : dic) {
            if (keep(holderOf(entry))) {
                items.push_back(&holderOf(entry));
            }
        }
        std::sort(items.begin(), items.end(),
                  [](Holder* a, Holder* b) { return itemOffset(*a) < itemOffset(*b); });
        for (size_t i = 0; i < items.size();) {
            size_t end = itemOffset(*items[i]) + itemLength(*items[i]);
            size_t j = i + 1;
            while (j < items.size() && itemOffset(*items[j]) == end) {
                end += itemLength(*items[j]);
                ++j;
            }
            ranges.emplace_back(i, j);
            i = j;
        }
    }

    size_t start(size_t run) const { return itemOffset(*items[ranges[run].first]); }
    size_t length(size_t run) const {
        const Holder& last = *items[ranges[run].second - 1];
        return itemOffset(last) + itemLength(last) - start(run);
    }
};

}  // namespace

bool Tessel::ensureMemorySize(size_t newSize) {
    if (!isFileValid() || !m_output) {
        TesselWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    if (isReadOnly()) {
        TesselWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    // An empty dictionary makes every first write start a fresh region.
    if (newSize < m_output->spaceLeft() && !isDictionaryEmpty()) {
        return true;
    }
    if (m_enableKeyExpire) {
        filterExpiredKeys();
    }
    PreparedData preparedData = prepareEncode();
    return expandAndWriteBack(newSize, std::move(preparedData), !isDictionaryEmpty());
}

bool Tessel::expandAndWriteBack(size_t newSize, PreparedData preparedData, bool needSync) {
    const size_t fileSize = m_file->getFileSize();
    const size_t lenNeeded = preparedData.second + kRegionOffset + newSize;
    const size_t slots = dictionarySize() + 1;
    const size_t avgItemSize = (lenNeeded + slots - 1) / slots;
    const size_t futureUsage = avgItemSize * std::max<size_t>(8, slots / 2);
    if (lenNeeded >= fileSize || (needSync && lenNeeded + futureUsage >= fileSize)) {
        size_t newFileSize = fileSize;
        while (lenNeeded + futureUsage >= newFileSize) {
            newFileSize *= 2;
        }
        TesselInfo("extending [%s] file size from %zu to %zu, incoming size:%zu, future usage:%zu",
                   m_mmapID.c_str(), fileSize, newFileSize, newSize, futureUsage);
        if (!m_file->truncate(newFileSize)) {
            return false;
        }
        if (!isFileValid()) {
            TesselWarning("[%s] file not valid", m_mmapID.c_str());
            return false;
        }
    }
    return doFullWriteBack(std::move(preparedData), WriteCipher::Current, nullptr, needSync);
}

PreparedData Tessel::prepareEncode() {
    if (!m_crypter) {
        size_t totalSize = kDefaultSizeHolderWidth;
        for (const KeyValueHolder& holder : *m_dic) {
            totalSize += itemLength(holder);
        }
        return {TesselBuffer(), totalSize};
    }
    size_t totalSize = 0;
    size_t smallestOffset = 6;
    KeyValuePairs memoryItems;
    for (const auto& entry : *m_dicCrypt) {
        const KeyValueHolderCrypt& holder = entry.second;
        if (holder.type() == KeyValueHolderType::Offset) {
            totalSize += itemLength(holder);
            smallestOffset = std::min<size_t>(smallestOffset, holder.offset());
        } else {
            memoryItems.emplace_back(entry.first, holder.toTesselBuffer(regionPtr(), nullptr));
        }
    }
    TesselBuffer encoded;
    if (!memoryItems.empty()) {
        encoded = MiniPBCoder::encodeDataWithObject(memoryItems);
        totalSize += encoded.length() - leadingVarintSize(encoded.getPtr(), encoded.length());
    }
    totalSize += smallestOffset < 6 ? smallestOffset : kDefaultSizeHolderWidth;
    return {std::move(encoded), totalSize};
}

bool Tessel::fullWriteback(AESCrypt* newCrypter, bool onlyWhileExpire) {
    return fullWritebackWith(newCrypter ? WriteCipher::Given : WriteCipher::Current, newCrypter,
                             onlyWhileExpire);
}

bool Tessel::fullWritebackWith(WriteCipher cipher, AESCrypt* newCrypter, bool onlyWhileExpire) {
    if (m_hasFullWriteback || m_needLoadFromFile) {
        return true;
    }
    if (!isFileValid()) {
        TesselWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    if (m_enableKeyExpire) {
        const size_t dropped = filterExpiredKeys();
        if (onlyWhileExpire && dropped == 0) {
            return true;
        }
    }
    // Both mappings of a read-only store are read-only: it keeps its changes in memory.
    if (isReadOnly()) {
        return true;
    }
    if (isDictionaryEmpty()) {
        clearAll(false);
        return true;
    }
    ProcessGuard exclusive(m_exclusiveProcessLock.get());
    PreparedData preparedData = prepareEncode();
    if (preparedData.second + kRegionOffset > m_file->getFileSize()) {
        return false;
    }
    return doFullWriteBack(std::move(preparedData), cipher, newCrypter, true);
}

bool Tessel::doFullWriteBack(PreparedData preparedData, WriteCipher cipher, AESCrypt* newCrypter,
                             bool needSync) {
    const size_t fileSize = m_file->getFileSize();
    const size_t totalSize = preparedData.second;
    // The mapping may have just been renewed by growth; the writer must not outlive the old one.
    m_output = std::make_unique<CodedOutputData>(regionPtr(), fileSize - kRegionOffset);
    m_output->seek(std::min(m_actualSize, fileSize - kRegionOffset));
    if (totalSize + kRegionOffset > fileSize) {
        TesselError("[%s] compaction of %zu bytes does not fit file size %zu", m_mmapID.c_str(),
                    totalSize, fileSize);
        return false;
    }
    // Before the cipher changes: a refused rewrite leaves the instance as it was.
    if (!beginRewrite(true)) {
        return false;
    }
    AESCrypt* encrypter = nullptr;
    if (cipher == WriteCipher::Given) {
        encrypter = newCrypter;
    } else if (cipher == WriteCipher::Current) {
        encrypter = m_crypter.get();
    }
    uint8_t newIV[AES_KEY_LEN];
    if (encrypter) {
        AESCrypt::fillRandomIV(newIV);
        encrypter->resetIV(newIV, sizeof(newIV));
    }
    m_output->reset();
    size_t written;
    if (m_crypter) {
        written = memmoveDictionaryCrypt(preparedData, encrypter);
    } else if (preparedData.first.length() > 0) {
        written = fullWriteBackWholeData(preparedData.first, encrypter);
    } else {
        written = memmoveDictionary(encrypter);
    }
    if (written != totalSize) {
        // The locators match what was written, so that is what gets recorded.
        TesselError("[%s] compaction wrote %zu bytes, expected %zu", m_mmapID.c_str(), written,
                    totalSize);
    }
    m_output->setPosition(written);
    m_actualSize = written;
    recalculateCRCDigestWithIV(encrypter ? newIV : nullptr);
    m_hasFullWriteback = true;
    if (needSync) {
        sync(MMAP_SYNC);
    }
    endRewrite();
    return true;
}

size_t Tessel::memmoveDictionaryCrypt(const PreparedData& preparedData, AESCrypt* encrypter) {
    uint8_t* ptr = regionPtr();
    Runs<KeyValueHolderCrypt> runs(*m_dicCrypt, [](const KeyValueHolderCrypt& holder) {
        return holder.type() == KeyValueHolderType::Offset;
    });
    uint32_t holderWidth = kDefaultSizeHolderWidth;
    if (!runs.items.empty()) {
        const uint32_t first = runs.items.front()->offset();
        if (first == 1 || first == 2 || first == 3 || first == 5) {
            holderWidth = first;
        }
    }
    writeSizeHolder(ptr, holderWidth);
    if (encrypter) {
        encrypter->encrypt(ptr, ptr, holderWidth);
    }
    // The write position never passes a run's old place, so each run is still intact when it is
    // decrypted into its new one.
    size_t writePos = holderWidth;
    for (size_t run = 0; run < runs.ranges.size(); ++run) {
        const KeyValueHolderCrypt& first = *runs.items[runs.ranges[run].first];
        AESCrypt decrypter = m_crypter->cloneWithStatus(first.cryptStatus());
        decrypter.decrypt(ptr + runs.start(run), ptr + writePos, runs.length(run));
        writePos += runs.length(run);
    }
    if (encrypter) {
        size_t pos = holderWidth;
        for (KeyValueHolderCrypt* holder : runs.items) {
            const size_t length = itemLength(*holder);
            KeyValueHolderCrypt moved(holder->keySize(), holder->realValueSize(),
                                      static_cast<uint32_t>(pos));
            encrypter->getCurStatus(moved.cryptStatus());
            *holder = std::move(moved);
            encrypter->encrypt(ptr + pos, ptr + pos, length);
            pos += length;
        }
    }
    const TesselBuffer& encoded = preparedData.first;
    if (encoded.length() > 0) {
        const size_t prefix = leadingVarintSize(encoded.getPtr(), encoded.length());
        const size_t length = encoded.length() - prefix;
        std::memcpy(ptr + writePos, static_cast<const uint8_t*>(encoded.getPtr()) + prefix, length);
        if (encrypter) {
            encrypter->encrypt(ptr + writePos, ptr + writePos, length);
        }
        writePos += length;
    }
    return writePos;
}

size_t Tessel::memmoveDictionary(AESCrypt* encrypter) {
    uint8_t* ptr = regionPtr();
    Runs<KeyValueHolder> runs(*m_dic, [](const KeyValueHolder&) { return true; });
    // Items written behind a narrower size holder would move forward and could overrun the next
    // run; such a region is moved from a copy.
    TesselBuffer copy;
    const uint8_t* source = ptr;
    if (!runs.items.empty() && runs.items.front()->offset < kDefaultSizeHolderWidth) {
        const size_t last = runs.ranges.size() - 1;
        copy = TesselBuffer(ptr, runs.start(last) + runs.length(last), TesselBufferCopy);
        source = static_cast<const uint8_t*>(copy.getPtr());
    }
    size_t writePos = kDefaultSizeHolderWidth;
    for (size_t run = 0; run < runs.ranges.size(); ++run) {
        std::memmove(ptr + writePos, source + runs.start(run), runs.length(run));
        writePos += runs.length(run);
    }
    if (!encrypter) {
        size_t pos = kDefaultSizeHolderWidth;
        for (KeyValueHolder* holder : runs.items) {
            holder->offset = static_cast<uint32_t>(pos);
            pos += itemLength(*holder);
        }
    }
    writeSizeHolder(ptr, kDefaultSizeHolderWidth);
    if (encrypter) {
        encrypter->encrypt(ptr, ptr, writePos);
    }
    return writePos;
}

size_t Tessel::fullWriteBackWholeData(const TesselBuffer& allData, AESCrypt* encrypter) {
    uint8_t* ptr = regionPtr();
    writeSizeHolder(ptr, kDefaultSizeHolderWidth);
    const size_t prefix = leadingVarintSize(allData.getPtr(), allData.length());
    const size_t length = allData.length() - prefix;
    std::memcpy(ptr + kDefaultSizeHolderWidth,
                static_cast<const uint8_t*>(allData.getPtr()) + prefix, length);
    const size_t written = kDefaultSizeHolderWidth + length;
    if (encrypter) {
        encrypter->encrypt(ptr, ptr, written);
    }
    return written;
}

}  // namespace tessel
