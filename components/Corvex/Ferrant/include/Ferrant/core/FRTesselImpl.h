#pragma once
// The SDK's default key-value stores, over the Tessel library: one store per name, shared by
// everyone who opens that name.
//
//   auto factory = ferrant::FRTesselFactoryImpl::sharedInstance();
//   factory->initializeKVStorage(std::nullopt);   // the default root, once per process
//   auto store = factory->createKVStorageWithName("ferrant_config_10001");

#include <memory>
#include <optional>
#include <string>

#include "Ferrant/core/FRKVStorageProtocols.h"

class Tessel;

namespace ferrant {

class FRTesselImpl final : public TalonKVStorageProtocol {
  public:
    // None for a name that is empty or not a plain file name, or when the library has not been
    // initialised.
    static std::shared_ptr<FRTesselImpl> createKVWithName(const std::string& name);

    explicit FRTesselImpl(std::shared_ptr<Tessel> tessel) : tessel_(std::move(tessel)) {}

    bool containsKey(const std::string& key) override;
    std::vector<std::string> allKeys() override;
    bool setData(const tessel::Bytes& data, const std::string& key) override;
    std::optional<tessel::Bytes> dataForKey(const std::string& key) override;
    void removeValueForKey(const std::string& key) override;
    void removeValuesForKeys(const std::vector<std::string>& keys) override;
    bool setString(const std::string& value, const std::string& key) override;
    std::optional<std::string> stringForKey(const std::string& key) override;
    bool setNumber(const FRStoredNumber& number, const std::string& key) override;
    std::optional<FRStoredNumber> numberForKey(const std::string& key) override;
    bool setBool(bool value, const std::string& key) override;
    bool boolForKey(const std::string& key) override;
    bool setObject(const tessel::ArchivedValue& object, const std::string& key) override;
    std::optional<tessel::ArchivedValue> objectForKey(const std::string& key) override;
    void clearAll() override;
    void trim() override;
    void clearMemoryCache() override;

  private:
    std::shared_ptr<Tessel> tessel_;
};

class FRTesselFactoryImpl final : public TalonKVStorageFactoryProtocol {
  public:
    static const std::shared_ptr<FRTesselFactoryImpl>& sharedInstance();

    std::shared_ptr<TalonKVStorageProtocol> createKVStorageWithName(
        const std::string& name) override;
    // Initialises the library on the calling thread. Only the first initialisation of the
    // process counts; none means the remote configuration's folder under the product's
    // application support folder.
    void initializeKVStorage(const std::optional<std::string>& rootDir) override;
};

}  // namespace ferrant
