#pragma once
// The public key-value store kept in memory.

#include <map>
#include <mutex>

#include "Servalo/PublicKeyValueStore.h"

namespace servalo::handler::testing {

class MemoryStore final : public PublicKeyValueStore {
  public:
    bool getBool(const std::string& key, bool defaultValue) override {
        std::lock_guard lock(lock_);
        auto it = bools_.find(key);
        return it == bools_.end() ? defaultValue : it->second;
    }
    int32_t getInt32(const std::string& key, int32_t defaultValue) override {
        std::lock_guard lock(lock_);
        auto it = ints_.find(key);
        return it == ints_.end() ? defaultValue : it->second;
    }
    std::optional<std::string> getString(const std::string& key) override {
        std::lock_guard lock(lock_);
        auto it = strings_.find(key);
        if (it == strings_.end()) return std::nullopt;
        return it->second;
    }
    void setBool(const std::string& key, bool value) override {
        std::lock_guard lock(lock_);
        bools_[key] = value;
    }
    void setInt32(const std::string& key, int32_t value) override {
        std::lock_guard lock(lock_);
        ints_[key] = value;
    }
    void setString(const std::string& key, const std::string& value) override {
        std::lock_guard lock(lock_);
        strings_[key] = value;
    }

  private:
    std::mutex lock_;
    std::map<std::string, bool> bools_;
    std::map<std::string, int32_t> ints_;
    std::map<std::string, std::string> strings_;
};

}  // namespace servalo::handler::testing
