#pragma once
// The read baseline: std::unordered_map in this process, looked up by string_view without
// building a key string. Nothing on disk and nothing shared, so it has no follower.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kv/open_options.h"

namespace qan::bench::kv {

class MapStore {
  public:
    static constexpr const char* kName = "unordered_map";
    // Nothing is left once closed.
    static constexpr bool kInMemory = true;

    bool open(const std::string& /*dir*/, const OpenOptions& options) {
        if (options.follower) {
            error_ = "unordered_map: one process only";
            return false;
        }
        return true;
    }
    bool put(std::string_view key, int32_t value) { return set(ints_, key, value); }
    bool put(std::string_view key, std::string_view value) {
        return set(strings_, key, std::string(value));
    }
    bool get(std::string_view key, int32_t& value) { return find(ints_, key, value); }
    bool get(std::string_view key, std::string& value) { return find(strings_, key, value); }
    bool flush() { return true; }
    bool refresh() { return true; }
    void close() {
        ints_.clear();
        strings_.clear();
    }
    const std::string& error() const { return error_; }

  private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    template <class Value>
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    template <class Value, class Given>
    static bool set(Map<Value>& map, std::string_view key, Given&& value) {
        map.insert_or_assign(std::string(key), std::forward<Given>(value));
        return true;
    }
    template <class Value>
    static bool find(const Map<Value>& map, std::string_view key, Value& value) {
        const auto it = map.find(key);
        if (it == map.end()) {
            return false;
        }
        value = it->second;
        return true;
    }

    Map<int32_t> ints_;
    Map<std::string> strings_;
    std::string error_;
};

}  // namespace qan::bench::kv
