#pragma once
// The one door to the product's key-value stores: the program's private store and the public
// store that every program of the product shares.
//
//   QANMacTessel::setupIsRelease(true, "main", "");      // once, at program start
//   auto& local = QANMacTessel::sharedInstance();
//   local.setInt32(3, "launches");
//   auto& shared = QANMacTessel::publicTessel();          // another process's writes show
//   std::optional<std::string> channel = shared.getStringForKey("channel");
//
// Asking for either store before setupIsRelease() is a programming error that ends the process.
// A key that is std::nullopt or empty never reaches the store: setters answer false, getters
// their default. Neither store is encrypted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tessel/TesselObject.h"

class Tessel;

class QANMacTessel {
  public:
    using Key = std::optional<std::string>;

    // Copies the identifier and the folder name for the private store, then opens it. The
    // release flag has no effect: release and test builds use the same folders. A folder name
    // or identifier that is not a plain file name (a '/', "." or "..") is refused with an
    // error line and left out of the path.
    static void setupIsRelease(bool isRelease, const std::optional<std::string>& identifier,
                               const std::optional<std::string>& destDictName);

    static QANMacTessel& sharedInstance();
    static QANMacTessel& publicTessel();

    // The private folder: Application Support[/<destDictName>]/<bundle id>[/tessel_<identifier>],
    // created with its parents.
    static std::string tesselBasePath();
    // Application Support/com.velmora.qanmac/publicTessel, created with its parents; the store
    // itself lies in its "tessel" subfolder.
    static std::string publicTesselPath();

    // A null store is kept (logged): the facade then answers false, std::nullopt or defaults.
    explicit QANMacTessel(std::shared_ptr<::Tessel> tessel);
    QANMacTessel(const QANMacTessel&) = delete;
    QANMacTessel& operator=(const QANMacTessel&) = delete;

    const std::shared_ptr<::Tessel>& tessel() const { return tessel_; }

    // std::nullopt as the object removes the key.
    bool setObject(const std::optional<tessel::Object>& object, const Key& key);
    bool setBool(bool value, const Key& key);
    bool setInt32(int32_t value, const Key& key);
    bool setUInt32(uint32_t value, const Key& key);
    bool setInt64(int64_t value, const Key& key);
    bool setUInt64(uint64_t value, const Key& key);
    bool setFloat(float value, const Key& key);
    bool setDouble(double value, const Key& key);
    bool setString(const std::string& value, const Key& key);
    bool setDate(tessel::Date value, const Key& key);
    bool setData(const tessel::Bytes& value, const Key& key);

    // An entry whose decoding fails inside the store is removed, so the next write starts clean.
    std::optional<tessel::Object> getObjectOfClass(tessel::ObjectClass cls, const Key& key);

    // A default argument is what the getter without a default answers for an absent key.
    bool getBoolForKey(const Key& key, bool defaultValue = false);
    int32_t getInt32ForKey(const Key& key, int32_t defaultValue = 0);
    uint32_t getUInt32ForKey(const Key& key, uint32_t defaultValue = 0);
    int64_t getInt64ForKey(const Key& key, int64_t defaultValue = 0);
    uint64_t getUInt64ForKey(const Key& key, uint64_t defaultValue = 0);
    float getFloatForKey(const Key& key, float defaultValue = 0.0F);
    double getDoubleForKey(const Key& key, double defaultValue = 0.0);
    std::optional<std::string> getStringForKey(const Key& key,
                                               std::optional<std::string> defaultValue = {});
    std::optional<tessel::Date> getDateForKey(const Key& key,
                                              std::optional<tessel::Date> defaultValue = {});
    std::optional<tessel::Bytes> getDataForKey(const Key& key,
                                               std::optional<tessel::Bytes> defaultValue = {});

    void removeValueForKey(const Key& key);

  private:
    std::shared_ptr<::Tessel> tessel_;
};
