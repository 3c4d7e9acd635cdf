#pragma once
// How one model property travels to and from JSON.
//
//   QANJsonValue<int64_t>::write(42)                 // -> 42 (always a JSON number)
//   int64_t n = 0;
//   QANJsonValue<int64_t>::read(json("17"), n);    // -> true, n == 17
//
// Writing gives std::nullopt for a property without a value (an empty optional), which the
// model leaves out of its JSON. Reading gives false and leaves the field untouched when the JSON
// value cannot be taken as the field's type; JSON null empties an optional.
//
// Nested models (types derived from QANBaseModel) are handled in QANBaseModel.h.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

template <class T, class Enable = void>
struct QANJsonValue;

namespace kestrom::detail {
bool readText(const nlohmann::json& value, std::string& out);
bool readBool(const nlohmann::json& value, bool& out);
bool readDouble(const nlohmann::json& value, double& out);
// The value as a whole number within [min, max].
bool readInteger(const nlohmann::json& value, long double min, long double max, long double& out);
}  // namespace kestrom::detail

template <>
struct QANJsonValue<std::string> {
    static std::optional<nlohmann::json> write(const std::string& v) { return nlohmann::json(v); }
    static bool read(const nlohmann::json& j, std::string& out) {
        return kestrom::detail::readText(j, out);
    }
};

template <>
struct QANJsonValue<bool> {
    static std::optional<nlohmann::json> write(bool v) { return nlohmann::json(v); }
    static bool read(const nlohmann::json& j, bool& out) {
        return kestrom::detail::readBool(j, out);
    }
};

template <class T>
struct QANJsonValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::optional<nlohmann::json> write(T v) { return nlohmann::json(v); }
    static bool read(const nlohmann::json& j, T& out) {
        long double value = 0;
        if (!kestrom::detail::readInteger(j, std::numeric_limits<T>::min(),
                                          std::numeric_limits<T>::max(), value)) {
            return false;
        }
        out = static_cast<T>(value);
        return true;
    }
};

template <class T>
struct QANJsonValue<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::optional<nlohmann::json> write(T v) { return nlohmann::json(v); }
    static bool read(const nlohmann::json& j, T& out) {
        double value = 0;
        if (!kestrom::detail::readDouble(j, value)) return false;
        out = static_cast<T>(value);
        return true;
    }
};

// Free-form JSON; null counts as no value.
template <>
struct QANJsonValue<nlohmann::json> {
    static std::optional<nlohmann::json> write(const nlohmann::json& v) {
        if (v.is_null()) return std::nullopt;
        return v;
    }
    static bool read(const nlohmann::json& j, nlohmann::json& out) {
        out = j;
        return true;
    }
};

template <class T>
struct QANJsonValue<std::optional<T>> {
    static std::optional<nlohmann::json> write(const std::optional<T>& v) {
        if (!v) return std::nullopt;
        return QANJsonValue<T>::write(*v);
    }
    static bool read(const nlohmann::json& j, std::optional<T>& out) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        T value{};
        if (!QANJsonValue<T>::read(j, value)) return false;
        out = std::move(value);
        return true;
    }
};

// Elements that cannot be read make the whole array unreadable, so a list never loses
// members silently.
template <class T>
struct QANJsonValue<std::vector<T>> {
    static std::optional<nlohmann::json> write(const std::vector<T>& v) {
        nlohmann::json array = nlohmann::json::array();
        for (const T& element : v) {
            auto value = QANJsonValue<T>::write(element);
            array.push_back(value ? std::move(*value) : nlohmann::json());
        }
        return array;
    }
    static bool read(const nlohmann::json& j, std::vector<T>& out) {
        if (!j.is_array()) return false;
        std::vector<T> values;
        values.reserve(j.size());
        for (const auto& element : j) {
            T value{};
            if (!QANJsonValue<T>::read(element, value)) return false;
            values.push_back(std::move(value));
        }
        out = std::move(values);
        return true;
    }
};

template <class T>
struct QANJsonValue<std::map<std::string, T>> {
    static std::optional<nlohmann::json> write(const std::map<std::string, T>& v) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, element] : v) {
            if (auto value = QANJsonValue<T>::write(element)) object[key] = std::move(*value);
        }
        return object;
    }
    static bool read(const nlohmann::json& j, std::map<std::string, T>& out) {
        if (!j.is_object()) return false;
        std::map<std::string, T> values;
        for (const auto& [key, element] : j.items()) {
            T value{};
            if (!QANJsonValue<T>::read(element, value)) return false;
            values.emplace(key, std::move(value));
        }
        out = std::move(values);
        return true;
    }
};
