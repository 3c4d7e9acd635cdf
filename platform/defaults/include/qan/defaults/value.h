#pragma once
// A user-defaults value: a boolean, integer, real, text, bytes, an array or a dictionary.
//
//   qan::defaults::Dictionary d;
//   d["launchCount"] = std::int64_t{3};
//   d["name"] = "Qandor";
//   d["recent"] = qan::defaults::Array{"a.txt", "b.txt"};
//   if (auto* n = d["launchCount"].get<std::int64_t>()) ++*n;

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace qan::defaults {

class Value;
using Bytes = std::vector<std::uint8_t>;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

class Value {
  public:
    using Storage = std::variant<bool, std::int64_t, double, std::string, Bytes, Array, Dictionary>;

    Value() : storage_(false) {}
    Value(bool v) : storage_(v) {}
    // Any integer that fits an int64_t; unsigned 64-bit values do not, so they do not compile.
    template <class T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                   (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)),
                               int> = 0>
    Value(T v) : storage_(static_cast<std::int64_t>(v)) {}
    Value(double v) : storage_(v) {}
    Value(const char* v) : storage_(std::string(v ? v : "")) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(Bytes v) : storage_(std::move(v)) {}
    Value(Array v) : storage_(std::move(v)) {}
    Value(Dictionary v) : storage_(std::move(v)) {}

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(storage_);
    }
    // Null when the value holds another type.
    template <class T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }
    template <class T>
    T* get() {
        return std::get_if<T>(&storage_);
    }

    const Storage& storage() const { return storage_; }
    bool operator==(const Value& other) const { return storage_ == other.storage_; }

  private:
    Storage storage_;
};

}  // namespace qan::defaults
