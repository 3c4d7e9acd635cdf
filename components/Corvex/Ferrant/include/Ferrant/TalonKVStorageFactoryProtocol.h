#pragma once
// Key-value stores that the services keep their state in, made by the host's factory.
//
//   auto store = factory->storageWithId("ferrant_10001_guid");
//   store->setString("{\"v\":1}", "key");

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TalonKVStorage {
  public:
    virtual ~TalonKVStorage() = default;
    virtual bool setString(const std::string& value, const std::string& key) = 0;
    virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
    virtual void removeValueForKey(const std::string& key) = 0;
    virtual std::vector<std::string> allKeys() = 0;
    virtual void clearAll() = 0;
};

class TalonKVStorageFactoryProtocol {
  public:
    virtual ~TalonKVStorageFactoryProtocol() = default;
    // None when the store cannot be opened. `storageId` is a plain file name.
    virtual std::shared_ptr<TalonKVStorage> storageWithId(const std::string& storageId) = 0;
};
