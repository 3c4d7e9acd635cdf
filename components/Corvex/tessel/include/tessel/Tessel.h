#pragma once
// One open store: a memory-mapped data file of appended key-value items and its ".crc" meta
// file, shared between processes under file locks.
//
//   tessel::Tessel::initializeTessel("/home/me/.local/share/app/tessel");
//   tessel::Tessel* kv = tessel::Tessel::tesselWithID("settings", TesselMultiProcess);
//   kv->set(42, "answer");
//   int32_t answer = kv->getInt32("answer");  // 42, also in another process
//
// No operation throws; failures are logged and answered with false, a default or an empty
// buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessel/KeyValueHolder.h"
#include "tessel/KeyValueHolderCrypt.h"
#include "tessel/MemoryFile.h"
#include "tessel/TesselBuffer.h"
#include "tessel/TesselMap.h"
#include "tessel/TesselMetaInfo.h"
#include "tessel/TesselObject.h"
#include "tessel/TesselPredef.h"

namespace tessel {

class CodedOutputData;
class FileLock;
class InterProcessLock;
class NameSpace;
class ThreadLock;

// Items that a compaction writes: bytes encoded up front (empty for a plain store) and the
// total size of the new region, size holder included.
using PreparedData = std::pair<TesselBuffer, size_t>;

class Tessel {
  public:
    // Opens (creating when needed) the two files of `mmapID` under `rootPath` (empty: the default
    // root). An empty `cryptKey` means no encryption. Nothing is read until the first access.
    Tessel(const std::string& mmapID, TesselMode mode = TesselSingleProcess,
           const std::string& cryptKey = {}, const std::string& rootPath = {},
           size_t expectedCapacity = 0);
    ~Tessel();
    Tessel(const Tessel&) = delete;
    Tessel& operator=(const Tessel&) = delete;

    // ---- library level ----
    static void initializeTessel(const std::string& rootDir,
                                 TesselLogLevel logLevel = TesselLogInfo,
                                 LogHandler handler = nullptr);
    static Tessel* tesselWithID(const std::string& mmapID, TesselMode mode = TesselSingleProcess,
                                const std::string* cryptKey = nullptr,
                                const std::string* rootPath = nullptr, size_t expectedCapacity = 0);
    static Tessel* defaultTessel(TesselMode mode = TesselSingleProcess,
                                 const std::string* cryptKey = nullptr);
    static NameSpace nameSpace(const std::string& rootPath);
    static NameSpace defaultNameSpace();
    static const std::string& getRootDir();
    static void onExit();

    static bool backupOneToDirectory(const std::string& mmapID, const std::string& dstDir,
                                     const std::string* srcDir = nullptr);
    static bool restoreOneFromDirectory(const std::string& mmapID, const std::string& srcDir,
                                        const std::string* dstDir = nullptr);
    static size_t backupAllToDirectory(const std::string& dstDir,
                                       const std::string* srcDir = nullptr);
    static size_t restoreAllFromDirectory(const std::string& srcDir,
                                          const std::string* dstDir = nullptr);

    static bool isFileValid(const std::string& mmapID, const std::string* rootPath = nullptr);
    static bool removeStorage(const std::string& mmapID, const std::string* rootPath = nullptr);
    static bool checkExist(const std::string& mmapID, const std::string* rootPath = nullptr);

    static void registerLogHandler(LogHandler handler);
    static void unRegisterLogHandler();
    static void setLogLevel(TesselLogLevel level);

    static void registerErrorHandler(ErrorHandler handler);
    static void unRegisterErrorHandler();
    static void registerContentChangeHandler(ContentChangeHandler handler);
    static void unRegisterContentChangeHandler();

    // Longest key a set takes; a longer one is refused. The dictionary counts a key with both
    // length varints (at most 3 and 5 bytes) in 16 bits, and a region with a longer key would
    // not load.
    static constexpr size_t kMaxKeyLength = UINT16_MAX - 3 - 5;

    // ---- typed writes; a duration (seconds) counts only while key expiry is on ----
    bool set(bool value, std::string_view key);
    bool set(bool value, std::string_view key, uint32_t expireDuration);
    bool set(int32_t value, std::string_view key);
    bool set(int32_t value, std::string_view key, uint32_t expireDuration);
    bool set(uint32_t value, std::string_view key);
    bool set(uint32_t value, std::string_view key, uint32_t expireDuration);
    bool set(int64_t value, std::string_view key);
    bool set(int64_t value, std::string_view key, uint32_t expireDuration);
    bool set(uint64_t value, std::string_view key);
    bool set(uint64_t value, std::string_view key, uint32_t expireDuration);
    bool set(float value, std::string_view key);
    bool set(float value, std::string_view key, uint32_t expireDuration);
    bool set(double value, std::string_view key);
    bool set(double value, std::string_view key, uint32_t expireDuration);
    // nullptr removes the key.
    bool set(const char* value, std::string_view key);
    bool set(const char* value, std::string_view key, uint32_t expireDuration);
    bool set(const std::string& value, std::string_view key);
    bool set(const std::string& value, std::string_view key, uint32_t expireDuration);
    bool set(std::string_view value, std::string_view key);
    bool set(std::string_view value, std::string_view key, uint32_t expireDuration);
    bool set(const TesselBuffer& value, std::string_view key);
    bool set(const TesselBuffer& value, std::string_view key, uint32_t expireDuration);
    bool set(const std::vector<std::string>& value, std::string_view key);
    bool set(const std::vector<std::string>& value, std::string_view key, uint32_t expireDuration);
    bool set(const Object& value, std::string_view key);
    bool set(const Object& value, std::string_view key, uint32_t expireDuration);

    // ---- typed reads ----
    bool getBool(std::string_view key, bool defaultValue = false, bool* hasValue = nullptr);
    int32_t getInt32(std::string_view key, int32_t defaultValue = 0, bool* hasValue = nullptr);
    uint32_t getUInt32(std::string_view key, uint32_t defaultValue = 0, bool* hasValue = nullptr);
    int64_t getInt64(std::string_view key, int64_t defaultValue = 0, bool* hasValue = nullptr);
    uint64_t getUInt64(std::string_view key, uint64_t defaultValue = 0, bool* hasValue = nullptr);
    float getFloat(std::string_view key, float defaultValue = 0, bool* hasValue = nullptr);
    double getDouble(std::string_view key, double defaultValue = 0, bool* hasValue = nullptr);
    bool getString(std::string_view key, std::string& result, bool inplaceModification = true);
    bool getBytes(std::string_view key, TesselBuffer& result);
    TesselBuffer getBytes(std::string_view key);
    bool getVector(std::string_view key, std::vector<std::string>& result);
    std::optional<Object> getObject(std::string_view key, ObjectClass cls);
    size_t getValueSize(std::string_view key, bool actualSize);
    int32_t writeValueToBuffer(std::string_view key, void* ptr, int32_t size);

    // ---- keys ----
    bool containsKey(std::string_view key);
    size_t count(bool filterExpire = false);
    size_t totalSize();
    size_t actualSize();
    std::vector<std::string> allKeys(bool filterExpire = false);
    void enumerateKeys(const std::function<void(const std::string& key, bool& stop)>& block);
    bool removeValueForKey(std::string_view key);
    bool removeValuesForKeys(const std::vector<std::string>& keys);
    size_t importFrom(Tessel* src);
    const std::string& mmapID() const { return m_mmapID; }
    // Destroys this instance; the pointer must not be used afterwards.
    void close();

    bool isMultiProcess() const { return (m_mode & TesselMultiProcess) != 0; }
    bool isReadOnly() const { return (m_mode & TesselReadOnly) != 0; }

    // ---- store files ----
    void checkContentChanged();
    void clearMemoryCache(bool keepSpace = false);
    void sync(SyncFlag flag);
    bool isFileValid();

    bool setDataForKey(TesselBuffer&& data, const std::string& key, bool isDataHolder = false);
    // Value bytes as stored (without a due date); empty when absent.
    TesselBuffer getDataForKey(std::string_view key);
    bool removeDataForKey(const std::string& key);

    // ---- compaction and maintenance ----
    void clearAll(bool keepSpace = false);
    void trim();
    // An empty key removes the encryption.
    bool reKey(const std::string& cryptKey);
    // Follows a key change made by another process, without rewriting; nullptr: no key.
    void checkReSetCryptKey(const std::string* cryptKey);
    std::string cryptKey() const;

    // ---- key expiry and compare-before-set ----
    bool enableAutoKeyExpire(uint32_t expiredInSeconds = 0);
    bool disableAutoKeyExpire();
    uint32_t getExpireTimeForKey(std::string_view key);
    bool enableCompareBeforeSet();
    bool disableCompareBeforeSet();
    // Both load the store first: the expiry switch follows the file's meta record, which
    // another process or an earlier run may have changed.
    bool isExpirationEnabled();
    bool isCompareBeforeSetEnabled();

    // ---- locks ----
    // Exclusive process lock; try_lock is false for a store that is not multi-process.
    void lock();
    void unlock();
    bool try_lock();
    void lock_thread();
    void unlock_thread();
    bool try_lock_thread();
    // Thread lock, then the shared process lock; released in reverse order.
    void shared_lock();
    void shared_unlock();

  private:
    // typed reads
    // Runs `decode` on the value bytes of `key` under the read locks, taken once; false when the
    // key is empty or absent or the value does not decode.
    template <typename Decode>
    bool decodeValue(std::string_view key, Decode&& decode);
    template <typename T, typename Read>
    T readNumber(std::string_view key, T defaultValue, bool* hasValue, Read&& read);

    // Which cipher a compaction writes with: the store's own, a new one (re-key), or none.
    enum class WriteCipher { Current, Given, Plain };

    struct AppendResult {
        bool ok = false;
        KeyValueHolder holder;
        // Cipher status just before the item; meaningful for encrypted values kept by offset.
        AESCryptStatus status;
        // The region was started afresh with this item: every earlier item is gone.
        bool regionRestarted = false;
    };

    uint8_t* regionPtr() const;
    // The region the plain dictionary finds its keys in; null while the data file is not mapped,
    // and then the dictionary matches no key.
    const uint8_t* keyRegion() const;
    bool isDictionaryEmpty() const;
    size_t dictionarySize() const;
    void clearDictionary();
    std::vector<std::string> allKeysInDictionary() const;
    // False, with the warning, for a read-only store.
    bool writableOrWarn() const;
    // Loads as every access does; false, with the warning, when the data file is not usable.
    bool loadedAndValidOrWarn();
    bool switchCompareBeforeSet(bool on);

    // loading
    void loadFromFile();
    void partialLoadFromFile();
    void checkLoadData();
    void loadMetaInfoAndCheck();
    void checkFileHasDiskError();
    void recreateCorruptedFile(MemoryFile& file, size_t capacity);
    void checkDataValid(bool& loadFromFile, bool& needFullWriteback);
    size_t readActualSize();
    bool checkFileCRCValid(size_t actualSize, uint32_t crcDigest);
    void checkLastConfirmedInfo(size_t fileSize, bool& loadFromFile);
    TesselRecoverStrategic onTesselFileError(TesselErrorType type) const;
    void decodeRegion(size_t position, bool greedy);
    // Sets the cipher, if any, back to the start vector the meta record gives.
    void resetCrypterIV();
    void notifyContentChanged();

    // recording size and CRC
    bool writeActualSize(size_t size, uint32_t crcDigest, const void* iv, bool increaseSequence);
    void oldStyleWriteActualSize(size_t actualSize);
    void updateCRCDigest(const uint8_t* ptr, size_t length);
    void recalculateCRCDigestOnly();
    void recalculateCRCDigestWithIV(const void* iv);

    // rewrites in place, kept undoable by a journal
    // Copies the state before the rewrite into the journal; false, logged, when that fails, and
    // then the rewrite must not touch the region. `stepsSequence`: the rewrite is recorded with a
    // sequence step, taken here already so that other processes reload also when this one dies
    // half-way. After recording the new state, endRewrite().
    bool beginRewrite(bool stepsSequence);
    void endRewrite();
    // On load: puts back the state before a rewrite whose writer died before recording it; true
    // when it did.
    bool restoreInterruptedRewrite();
    uint32_t crcOfRegion(size_t length) const;

    // writing
    TesselBuffer getRawDataForKey(std::string_view key);
    // For a caller holding the read locks: the bytes of `key` as stored, a view into the mapping
    // or, when they had to be decrypted, into `owner`; empty when absent.
    std::span<const uint8_t> rawValueBytesForKey(std::string_view key, TesselBuffer& owner);
    // The same without the due date when values carry one; an expired key is removed and gives
    // nothing.
    std::span<const uint8_t> valueBytesForKey(std::string_view key, TesselBuffer& owner);
    TesselBuffer keyPartFromFile(const KeyValueHolder& holder) const;
    TesselBuffer keyPartFromFile(const KeyValueHolderCrypt& holder) const;
    AppendResult appendDataWithKey(const TesselBuffer& data, const std::string& key,
                                   bool isDataHolder);
    AppendResult doAppendDataWithKey(const TesselBuffer& data, const TesselBuffer& keyData,
                                     bool isKeyEncoded, uint32_t keyLength, bool isDataHolder);
    AppendResult overrideDataWithKey(const TesselBuffer& data, const std::string& key,
                                     bool isDataHolder);
    AppendResult doOverrideDataWithKey(const TesselBuffer& data, const TesselBuffer& keyData,
                                       bool isKeyEncoded, uint32_t keyLength, bool isDataHolder);
    bool writeItem(const TesselBuffer& data, const TesselBuffer& keyData, bool isKeyEncoded,
                   bool isDataHolder);
    bool checkSizeForOverride(size_t size);
    bool setDataForKeyPlain(TesselBuffer&& data, const std::string& key, bool isDataHolder);
    bool setDataForKeyCrypt(TesselBuffer&& data, const std::string& key, bool isDataHolder);
    AppendResult writeKeyCrypt(const TesselBuffer& data, const std::string& key, bool isDataHolder,
                               bool override);

    // compaction
    bool ensureMemorySize(size_t newSize);
    bool expandAndWriteBack(size_t newSize, PreparedData preparedData, bool needSync = true);
    PreparedData prepareEncode();
    bool fullWriteback(AESCrypt* newCrypter = nullptr, bool onlyWhileExpire = false);
    bool fullWritebackWith(WriteCipher cipher, AESCrypt* newCrypter, bool onlyWhileExpire);
    bool doFullWriteBack(PreparedData preparedData, WriteCipher cipher, AESCrypt* newCrypter,
                         bool needSync);
    size_t memmoveDictionaryCrypt(const PreparedData& preparedData, AESCrypt* encrypter);
    size_t memmoveDictionary(AESCrypt* encrypter);
    size_t fullWriteBackWholeData(const TesselBuffer& allData, AESCrypt* encrypter);
    bool writeBackFromList(std::vector<std::pair<std::string, TesselBuffer>>& list);
    bool rewriteForExpirySwitch(bool on, uint32_t dueDate);
    std::vector<std::pair<std::string, TesselBuffer>> valuesWithExpireDate(uint32_t dueDate);
    std::vector<std::pair<std::string, TesselBuffer>> valuesWithoutExpireDate();

    // expiry
    size_t filterExpiredKeys();
    std::span<const uint8_t> withoutDueDate(std::string_view key, std::span<const uint8_t> raw,
                                            TesselBuffer& owner);
    bool compareBeforeSetSkips(const KeyValueHolder& holder, const TesselBuffer& data,
                               bool isDataHolder);

    std::string m_mmapKey;
    std::string m_mmapID;
    uint32_t m_mode = TesselSingleProcess;
    std::string m_path;
    std::string m_crcPath;
    std::string m_journalPath;
    bool m_journalWritten = false;
    std::unique_ptr<TesselMap> m_dic;
    std::unique_ptr<TesselMapCrypt> m_dicCrypt;
    size_t m_expectedCapacity = 0;
    std::unique_ptr<MemoryFile> m_file;
    size_t m_actualSize = 0;
    std::unique_ptr<CodedOutputData> m_output;
    bool m_needLoadFromFile = true;
    bool m_hasFullWriteback = false;
    uint32_t m_crcDigest = 0;
    std::unique_ptr<MemoryFile> m_metaFile;
    TesselMetaInfo m_metaInfo;
    std::unique_ptr<AESCrypt> m_crypter;
    std::unique_ptr<ThreadLock> m_lock;
    std::unique_ptr<FileLock> m_fileLock;
    std::unique_ptr<InterProcessLock> m_sharedProcessLock;
    std::unique_ptr<InterProcessLock> m_exclusiveProcessLock;
    bool m_enableKeyExpire = false;
    uint32_t m_expiredInSeconds = 0;
    bool m_enableCompareBeforeSet = false;
    bool m_diskCheckDone = false;

    friend class NameSpace;
};

}  // namespace tessel
