#pragma once
// The key-value stores the SDK keeps its state in, the host's factory of them, and the
// mediators through which the SDK calls both.
//
//   ferrant::FRKVStorageFactoryMediator kv(ferrant::FRTesselFactoryImpl::sharedInstance());
//   auto store = kv.createKVStorageWithName("ferrant_config_10001");
//   store->setString("v", "key");
//
// Operations the protocol marks optional (clearAll, trim, clearMemoryCache, initialising the
// library) do nothing unless an implementation overrides them. A mediator over no
// implementation answers false or none and does nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tessel/TesselObject.h"

namespace ferrant {

// A number as the stores keep it: integers exactly, everything else as a double.
using FRStoredNumber = std::variant<int64_t, double>;

class TalonKVStorageProtocol {
  public:
    virtual ~TalonKVStorageProtocol() = default;
    virtual bool containsKey(const std::string& key) = 0;
    virtual std::vector<std::string> allKeys() = 0;
    virtual bool setData(const tessel::Bytes& data, const std::string& key) = 0;
    virtual std::optional<tessel::Bytes> dataForKey(const std::string& key) = 0;
    virtual void removeValueForKey(const std::string& key) = 0;
    virtual void removeValuesForKeys(const std::vector<std::string>& keys) = 0;
    virtual bool setString(const std::string& value, const std::string& key) = 0;
    virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
    virtual bool setNumber(const FRStoredNumber& number, const std::string& key) = 0;
    virtual std::optional<FRStoredNumber> numberForKey(const std::string& key) = 0;
    virtual bool setBool(bool value, const std::string& key) = 0;
    // False when missing.
    virtual bool boolForKey(const std::string& key) = 0;
    // Archived values of the tagged encoding's closed set only.
    virtual bool setObject(const tessel::ArchivedValue& object, const std::string& key) = 0;
    virtual std::optional<tessel::ArchivedValue> objectForKey(const std::string& key) = 0;
    virtual void clearAll() {}
    virtual void trim() {}
    virtual void clearMemoryCache() {}
};

class TalonKVStorageFactoryProtocol {
  public:
    virtual ~TalonKVStorageFactoryProtocol() = default;
    virtual std::shared_ptr<TalonKVStorageProtocol> createKVStorageWithName(
        const std::string& name) = 0;
    // Root directory of the stores; none for the default.
    virtual void initializeKVStorage(const std::optional<std::string>& /*rootDir*/) {}
};

class FRKVStorageMediator {
  public:
    FRKVStorageMediator(std::string storageName, std::shared_ptr<TalonKVStorageProtocol> impl)
        : storageName_(std::move(storageName)), kvImpl_(std::move(impl)) {}

    const std::string& storageName() const { return storageName_; }

    bool containsKey(const std::string& key) const { return kvImpl_ && kvImpl_->containsKey(key); }
    std::vector<std::string> allKeys() const {
        return kvImpl_ ? kvImpl_->allKeys() : std::vector<std::string>{};
    }
    bool setData(const tessel::Bytes& data, const std::string& key) const {
        return kvImpl_ && kvImpl_->setData(data, key);
    }
    std::optional<tessel::Bytes> dataForKey(const std::string& key) const {
        return kvImpl_ ? kvImpl_->dataForKey(key) : std::nullopt;
    }
    bool setString(const std::string& value, const std::string& key) const {
        return kvImpl_ && kvImpl_->setString(value, key);
    }
    std::optional<std::string> stringForKey(const std::string& key) const {
        return kvImpl_ ? kvImpl_->stringForKey(key) : std::nullopt;
    }
    void removeValueForKey(const std::string& key) const {
        if (kvImpl_) kvImpl_->removeValueForKey(key);
    }
    void removeValuesForKeys(const std::vector<std::string>& keys) const {
        if (kvImpl_) kvImpl_->removeValuesForKeys(keys);
    }
    void clearAll() const {
        if (kvImpl_) kvImpl_->clearAll();
    }
    void trim() const {
        if (kvImpl_) kvImpl_->trim();
    }

  private:
    std::string storageName_;
    std::shared_ptr<TalonKVStorageProtocol> kvImpl_;
};

class FRKVStorageFactoryMediator {
  public:
    // Prepares the factory's store library with its default root at once.
    explicit FRKVStorageFactoryMediator(std::shared_ptr<TalonKVStorageFactoryProtocol> impl)
        : factoryImpl_(std::move(impl)) {
        initializeKVStorage(std::nullopt);
    }

    void initializeKVStorage(const std::optional<std::string>& rootDir) const {
        if (factoryImpl_) factoryImpl_->initializeKVStorage(rootDir);
    }
    // A mediator also when the factory answers none (its queries then answer false or none);
    // none only without a factory.
    std::shared_ptr<FRKVStorageMediator> createKVStorageWithName(const std::string& name) const {
        if (!factoryImpl_) return nullptr;
        return std::make_shared<FRKVStorageMediator>(name,
                                                     factoryImpl_->createKVStorageWithName(name));
    }

  private:
    std::shared_ptr<TalonKVStorageFactoryProtocol> factoryImpl_;
};

}  // namespace ferrant
