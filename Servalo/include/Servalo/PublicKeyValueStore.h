#pragma once
// The few reads and writes the service makes on the product's public key-value store, so its
// logic does not depend on which store backs them.

#include <cstdint>
#include <optional>
#include <string>

namespace servalo {

class PublicKeyValueStore {
  public:
    virtual ~PublicKeyValueStore() = default;
    virtual bool getBool(const std::string& key, bool defaultValue) = 0;
    virtual int32_t getInt32(const std::string& key, int32_t defaultValue) = 0;
    virtual std::optional<std::string> getString(const std::string& key) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setInt32(const std::string& key, int32_t value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
};

}  // namespace servalo
