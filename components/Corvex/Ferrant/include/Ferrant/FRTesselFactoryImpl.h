#pragma once
// The services' key-value stores over Tessel, one per process. Stores live under
// Application Support/com.velmora.qanmac/ferrant unless another root is set.

#include <memory>
#include <mutex>
#include <string>

#include "Ferrant/TalonKVStorageFactoryProtocol.h"

class FRTesselFactoryImpl final : public TalonKVStorageFactoryProtocol {
  public:
    static const std::shared_ptr<FRTesselFactoryImpl>& sharedInstance();

    // A `storageId` that is empty or not a plain file name gives none.
    std::shared_ptr<TalonKVStorage> storageWithId(const std::string& storageId) override;

    void setRootPath(const std::string& rootPath);
    std::string rootPath() const;

  private:
    mutable std::mutex mutex_;
    std::string rootPath_;
};
