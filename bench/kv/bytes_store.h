#pragma once
// The int32 and string puts and gets of a store that only knows bytes. Store provides
// putBytes(key, bytes) and getBytes(key, std::string& bytes); an int32 is kept as its 4
// little-endian bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qan::bench::kv {

template <class Store>
class BytesStore {
  public:
    bool put(std::string_view key, int32_t value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        return self().putBytes(key, std::string_view(bytes, sizeof bytes));
    }
    bool put(std::string_view key, std::string_view value) { return self().putBytes(key, value); }

    bool get(std::string_view key, int32_t& value) {
        if (!self().getBytes(key, scratch_) || scratch_.size() != sizeof value) {
            return false;
        }
        std::memcpy(&value, scratch_.data(), sizeof value);
        return true;
    }
    bool get(std::string_view key, std::string& value) { return self().getBytes(key, value); }

  private:
    Store& self() { return static_cast<Store&>(*this); }

    std::string scratch_;
};

}  // namespace qan::bench::kv
