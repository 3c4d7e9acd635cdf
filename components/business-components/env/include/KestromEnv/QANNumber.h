#pragma once
// A number member of a backend document, kept as sent: an integer, a real or a Boolean.
//
//   std::optional<QANNumber> rotation;            // a model property
//   if (rotation && rotation->integerValue() == 3) ...
//   rotation->description();                      // "3", "7.17", "1" for true
//
// A text holding a whole number or a real ("3", "7.17") is read as that number; any other
// text does not fit a number member.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromBase/QANModelProperty.h"

class QANNumber {
  public:
    QANNumber() = default;
    QANNumber(int64_t value) : value_(value) {}
    QANNumber(int value) : value_(static_cast<int64_t>(value)) {}
    QANNumber(double value) : value_(value) {}
    QANNumber(bool value) : value_(value) {}

    // Nothing for JSON that is not a number, a Boolean or a numeric text.
    static std::optional<QANNumber> fromJSON(const nlohmann::json& value);

    int64_t integerValue() const;
    double doubleValue() const;
    bool boolValue() const { return integerValue() != 0 || doubleValue() != 0; }
    const nlohmann::json& json() const { return value_; }
    std::string description() const;

    bool operator==(const QANNumber& other) const;

  private:
    nlohmann::json value_ = int64_t{0};
};

// The text form of a JSON value in a message: texts as they are, numbers as QANNumber writes
// them.
std::string describeJSONValue(const nlohmann::json& value);

template <>
struct QANJsonValue<QANNumber> {
    static std::optional<nlohmann::json> write(const QANNumber& v) { return v.json(); }
    static bool read(const nlohmann::json& j, QANNumber& out) {
        auto number = QANNumber::fromJSON(j);
        if (!number) return false;
        out = *number;
        return true;
    }
};
