#pragma once
// The service's default file operations over std::filesystem, one per process.

#include <memory>

#include "Depona/DeponaProtocols.h"

class DeponaFileImpl final : public DeponaFileProtocol {
  public:
    static const std::shared_ptr<DeponaFileImpl>& sharedInstance();

    bool fileExists(const std::string& path) override;
    bool createDirectory(const std::string& path) override;
    bool removeItem(const std::string& path) override;
    bool moveItem(const std::string& from, const std::string& to) override;
    std::optional<std::string> md5OfFile(const std::string& path) override;
};
