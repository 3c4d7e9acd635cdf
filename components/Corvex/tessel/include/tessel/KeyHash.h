#pragma once
// Hash and equality of dictionary keys that also take a std::string_view, so a lookup by view
// needs no std::string of the key. The hash equals std::hash<std::string> of the same bytes.
//
//   std::unordered_map<std::string, V, tessel::KeyHash, tessel::KeyEqual> map;
//   map.find(std::string_view("key"));

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tessel {

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

using KeyEqual = std::equal_to<>;

}  // namespace tessel
