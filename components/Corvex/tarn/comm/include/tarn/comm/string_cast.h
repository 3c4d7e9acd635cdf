#pragma once
// The argument of placeholder formatting: the text form of one value.
//
//   ReLogger(...)(TypeSafeFormat(), "open %_ failed: %_", path, errno);
//
// Texts are borrowed (a null text stays null); numbers, booleans and pointers are rendered
// into the object itself.

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

class string_cast {
  public:
    string_cast(const char* text) : borrowed_(text), is_borrowed_(true) {}
    string_cast(const std::string& text) : borrowed_(text.c_str()), is_borrowed_(true) {}
    // A temporary is copied, so the text outlives it.
    string_cast(std::string&& text) : own_(std::move(text)) {}
    string_cast(std::string_view text) : own_(text) {}
    string_cast(bool value) : own_(value ? "true" : "false") {}
    string_cast(char value) : own_(1, value) {}
    string_cast(const void* pointer);
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
    string_cast(T value) {
        if constexpr (std::is_floating_point_v<T>) {
            own_ = FromDouble(static_cast<double>(value));
        } else if constexpr (std::is_signed_v<T>) {
            own_ = std::to_string(static_cast<long long>(value));
        } else {
            own_ = std::to_string(static_cast<unsigned long long>(value));
        }
    }

    string_cast(const string_cast& other) { *this = other; }
    string_cast& operator=(const string_cast& other) {
        own_ = other.own_;
        borrowed_ = other.borrowed_;
        is_borrowed_ = other.is_borrowed_;
        return *this;
    }

    // Null only for a null text.
    const char* str() const { return is_borrowed_ ? borrowed_ : own_.c_str(); }

  private:
    static std::string FromDouble(double value);

    std::string own_;
    const char* borrowed_ = nullptr;
    bool is_borrowed_ = false;
};

// Selects placeholder formatting in the builders' call operator.
struct TypeSafeFormat {};

// Calls fn(slots, count) with the arguments as a table of string_cast slots.
template <typename Fn, typename... Args>
decltype(auto) WithStringCastSlots(Fn&& fn, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return fn(static_cast<const string_cast* const*>(nullptr), size_t{0});
    } else {
        const string_cast values[] = {string_cast(args)...};
        const string_cast* slots[sizeof...(Args)];
        for (size_t i = 0; i < sizeof...(Args); ++i) slots[i] = &values[i];
        return fn(static_cast<const string_cast* const*>(slots), sizeof...(Args));
    }
}
