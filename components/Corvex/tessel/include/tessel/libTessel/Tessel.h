#pragma once
// The object interface of the key-value store: shared instances from a registry, typed setters
// and getters, and the file-level operations on stores.
//
//   Tessel::initializeTessel(dir);
//   std::shared_ptr<Tessel> kv = Tessel::tesselWithID("settings");
//   kv->setInt32(42, "answer");
//   bool found = false;
//   int32_t answer = kv->getInt32ForKey("answer", 0, &found);
//   ...
//   Tessel::willTerminate();  // at program exit: flushes and closes every store

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qan/defaults/value.h"
#include "tessel/TesselObject.h"
#include "tessel/TesselPredef.h"
#include "tessel/libTessel/TesselHandler.h"
#include "tessel/libTessel/TesselNameSpace.h"

namespace tessel {
class Tessel;
}

class Tessel {
  public:
    // ---- initialisation ----
    static std::string initializeTessel(const std::string& rootDir);
    static std::string initializeTessel(const std::string& rootDir, TesselLogLevel logLevel);
    static std::string initializeTessel(const std::string& rootDir, TesselLogLevel logLevel,
                                        std::shared_ptr<TesselHandler> handler);
    static std::string initializeTessel(const std::string& rootDir, const std::string& groupDir,
                                        TesselLogLevel logLevel);
    static std::string initializeTessel(const std::string& rootDir, const std::string& groupDir,
                                        TesselLogLevel logLevel,
                                        std::shared_ptr<TesselHandler> handler);
    static std::string tesselBasePath();
    static void setTesselBasePath(const std::string& path);
    static std::optional<std::string> tesselGroupPath();
    static void registerHandler(std::shared_ptr<TesselHandler> handler);
    static void unregiserHandler();
    static void setLogLevel(TesselLogLevel logLevel);
    static size_t pageSize();
    static std::string version();

    // ---- shared instances (nullptr when the library is not set up or the id is empty) ----
    static std::shared_ptr<Tessel> defaultTessel();
    static std::shared_ptr<Tessel> defaultTesselWithCryptKey(const tessel::Bytes& cryptKey);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, size_t expectedCapacity);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, TesselMode mode);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey,
                                                size_t expectedCapacity);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey, TesselMode mode);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const std::string& rootPath);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const std::string& rootPath,
                                                size_t expectedCapacity);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey,
                                                const std::string& rootPath);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey,
                                                const std::string& rootPath,
                                                size_t expectedCapacity);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey,
                                                const std::string& rootPath, TesselMode mode);
    static std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID,
                                                const tessel::Bytes& cryptKey,
                                                const std::string& rootPath, TesselMode mode,
                                                size_t expectedCapacity);
    // Every form above ends here; an empty key means no encryption, an empty root the base path.
    static std::shared_ptr<Tessel> doGetWithID(const std::string& mmapID,
                                               const tessel::Bytes& cryptKey,
                                               const std::string& rootPath, TesselMode mode,
                                               size_t expectedCapacity);
    static std::string mmapKeyWithMMapID(const std::string& mmapID, const std::string& rootPath);

    // ---- stored files ----
    static bool isFileValid(const std::string& mmapID, const std::string& rootPath = {});
    static bool checkExist(const std::string& mmapID, const std::string& rootPath);
    static bool checkExist(const std::string& mmapID, TesselMode mode);
    static bool removeStorage(const std::string& mmapID, const std::string& rootPath);
    static bool removeStorage(const std::string& mmapID, TesselMode mode);
    static bool backupOneTessel(const std::string& mmapID, const std::string& rootPath,
                                const std::string& dstDir);
    static bool restoreOneTessel(const std::string& mmapID, const std::string& rootPath,
                                 const std::string& srcDir);
    static size_t backupAll(const std::string& rootPath, const std::string& dstDir);
    static size_t restoreAll(const std::string& rootPath, const std::string& srcDir);
    static bool backupMultiProcessTessel(const std::string& mmapID, const std::string& dstDir);
    static bool restoreMultiProcessTessel(const std::string& mmapID, const std::string& srcDir);
    static size_t backupAllMultiProcessToDirectory(const std::string& dstDir);
    static size_t restoreAllMultiProcessFromDirectory(const std::string& srcDir);
    static std::shared_ptr<TesselNameSpace> nameSpace(const std::string& rootPath);
    static std::shared_ptr<TesselNameSpace> defaultNameSpace();

    // ---- idle clean-up and termination ----
    static void enableAutoCleanUp(uint32_t maxIdleMinutes);
    static void disableAutoCleanUp();
    static void tryAutoCleanUpInstances();
    static void onAppTerminate();
    // For programs to call at exit; the same as onAppTerminate.
    static void willTerminate();

    // ---- one instance ----
    Tessel(tessel::Tessel* core, std::string mmapKey);
    ~Tessel();
    Tessel(const Tessel&) = delete;
    Tessel& operator=(const Tessel&) = delete;

    // nullopt removes the key.
    bool setObject(const std::optional<tessel::Object>& object, const std::string& key);
    bool setObject(const std::optional<tessel::Object>& object, const std::string& key,
                   uint32_t expireDuration);
    bool setString(const std::string& value, const std::string& key);
    bool setString(const std::string& value, const std::string& key, uint32_t expireDuration);
    bool setData(const tessel::Bytes& value, const std::string& key);
    bool setData(const tessel::Bytes& value, const std::string& key, uint32_t expireDuration);
    bool setDate(tessel::Date value, const std::string& key);
    bool setDate(tessel::Date value, const std::string& key, uint32_t expireDuration);
    bool setBool(bool value, const std::string& key);
    bool setBool(bool value, const std::string& key, uint32_t expireDuration);
    bool setInt32(int32_t value, const std::string& key);
    bool setInt32(int32_t value, const std::string& key, uint32_t expireDuration);
    bool setUInt32(uint32_t value, const std::string& key);
    bool setUInt32(uint32_t value, const std::string& key, uint32_t expireDuration);
    bool setInt64(int64_t value, const std::string& key);
    bool setInt64(int64_t value, const std::string& key, uint32_t expireDuration);
    bool setUInt64(uint64_t value, const std::string& key);
    bool setUInt64(uint64_t value, const std::string& key, uint32_t expireDuration);
    bool setFloat(float value, const std::string& key);
    bool setFloat(float value, const std::string& key, uint32_t expireDuration);
    bool setDouble(double value, const std::string& key);
    bool setDouble(double value, const std::string& key, uint32_t expireDuration);

    std::optional<tessel::Object> getObjectOfClass(tessel::ObjectClass cls, const std::string& key);
    // hasValue, when given, becomes true when the key was found and false otherwise.
    bool getBoolForKey(const std::string& key, bool defaultValue = false, bool* hasValue = nullptr);
    int32_t getInt32ForKey(const std::string& key, int32_t defaultValue = 0,
                           bool* hasValue = nullptr);
    uint32_t getUInt32ForKey(const std::string& key, uint32_t defaultValue = 0,
                             bool* hasValue = nullptr);
    int64_t getInt64ForKey(const std::string& key, int64_t defaultValue = 0,
                           bool* hasValue = nullptr);
    uint64_t getUInt64ForKey(const std::string& key, uint64_t defaultValue = 0,
                             bool* hasValue = nullptr);
    float getFloatForKey(const std::string& key, float defaultValue = 0, bool* hasValue = nullptr);
    double getDoubleForKey(const std::string& key, double defaultValue = 0,
                           bool* hasValue = nullptr);
    std::optional<std::string> getStringForKey(const std::string& key,
                                               std::optional<std::string> defaultValue = {},
                                               bool* hasValue = nullptr);
    std::optional<tessel::Date> getDateForKey(const std::string& key,
                                              std::optional<tessel::Date> defaultValue = {},
                                              bool* hasValue = nullptr);
    std::optional<tessel::Bytes> getDataForKey(const std::string& key,
                                               std::optional<tessel::Bytes> defaultValue = {},
                                               bool* hasValue = nullptr);

    size_t getValueSizeForKey(const std::string& key, bool actualSize);
    // Copies into buffer's current length; -1 when it does not fit or nothing can be read.
    int32_t writeValueForKey(const std::string& key, tessel::Bytes& buffer);

    bool containsKey(const std::string& key);
    size_t count();
    size_t countNonExpiredKeys();
    size_t totalSize();
    size_t actualSize();
    std::vector<std::string> allKeys();
    std::vector<std::string> allNonExpiredKeys();
    void enumerateKeys(const std::function<void(const std::string& key, bool* stop)>& block);
    void removeValueForKey(const std::string& key);
    void removeValuesForKeys(const std::vector<std::string>& keys);
    void clearAll();
    void clearAllWithKeepingSpace();
    void clearMemoryCache();
    void trim();
    void sync();
    void async();
    void close();
    size_t importFrom(const std::shared_ptr<Tessel>& src);

    std::optional<tessel::Bytes> cryptKey();
    bool reKey(const tessel::Bytes& newKey);
    void checkReSetCryptKey(const tessel::Bytes& cryptKey);
    bool enableAutoKeyExpire(uint32_t expiredInSeconds);
    bool disableAutoKeyExpire();
    bool enableCompareBeforeSet();
    bool disableCompareBeforeSet();
    void checkContentChanged();
    bool isMultiProcess();
    bool isReadOnly();

    const std::string& mmapID() const { return m_mmapID; }
    const std::string& mmapKey() const { return m_mmapKey; }
    tessel::Tessel* cppInstance() const { return m_tessel; }
    uint64_t lastAccessTime() const { return m_lastAccessTime; }

    // Stores every entry of a user-defaults dictionary; answers how many were stored.
    size_t migrateFromUserDefaultsDictionaryRepresentation(const qan::defaults::Dictionary& dic);

  private:
    friend class TesselRegistry;

    // Drops the core instance without closing it (termination or forced removal).
    void cutOffCore() { m_tessel = nullptr; }

    std::string m_mmapID;
    std::string m_mmapKey;
    tessel::Tessel* m_tessel = nullptr;
    uint64_t m_lastAccessTime = 0;
};
