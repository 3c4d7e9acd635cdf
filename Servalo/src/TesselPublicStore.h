#pragma once
// The public key-value store of the SDK bundle as the service's PublicKeyValueStore.

#include "Servalo/PublicKeyValueStore.h"

namespace servalo {

class TesselPublicStore final : public PublicKeyValueStore {
  public:
    bool getBool(const std::string& key, bool defaultValue) override;
    int32_t getInt32(const std::string& key, int32_t defaultValue) override;
    std::optional<std::string> getString(const std::string& key) override;
    void setBool(const std::string& key, bool value) override;
    void setInt32(const std::string& key, int32_t value) override;
    void setString(const std::string& key, const std::string& value) override;
};

}  // namespace servalo
