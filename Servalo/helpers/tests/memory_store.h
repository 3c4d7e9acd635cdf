#pragma once
// A public key-value store held in memory, for the keepers' tests.

#include <map>
#include <optional>
#include <string>

#include "Servalo/PublicKeyValueStore.h"

namespace servalo::helpers::fakes {

class MemoryStore final : public PublicKeyValueStore {
  public:
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> strings;

    bool getBool(const std::string& k, bool d) override {
        const auto it = bools.find(k);
        return it == bools.end() ? d : it->second;
    }
    int32_t getInt32(const std::string&, int32_t d) override { return d; }
    std::optional<std::string> getString(const std::string& k) override {
        const auto it = strings.find(k);
        if (it == strings.end()) return std::nullopt;
        return it->second;
    }
    void setBool(const std::string& k, bool v) override { bools[k] = v; }
    void setInt32(const std::string&, int32_t) override {}
    void setString(const std::string& k, const std::string& v) override { strings[k] = v; }
};

}  // namespace servalo::helpers::fakes
