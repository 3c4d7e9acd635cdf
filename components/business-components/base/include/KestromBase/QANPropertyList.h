#pragma once
// The properties one model object declares, bound to its fields, in declaration order.
//
//   void declareProperties(QANPropertyList& list) override {
//       QANBaseModel::declareProperties(list);   // or the direct base class
//       list.add("imageVersion", imageVersion);
//       list.add("count", count);
//   }
//
// The field must outlive the list; QANBaseModel builds a fresh list for each conversion.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromBase/QANModelProperty.h"

class QANPropertyList {
  public:
    struct Property {
        std::string name;
        // The JSON form of the field, or std::nullopt when the field has no value.
        std::function<std::optional<nlohmann::json>()> write;
        // Takes a JSON value into the field; false (field untouched) when it does not fit.
        std::function<bool(const nlohmann::json&)> read;
    };

    template <class T>
    void add(std::string name, T& field) {
        properties_.push_back(Property{
            std::move(name), [&field] { return QANJsonValue<T>::write(field); },
            [&field](const nlohmann::json& value) { return QANJsonValue<T>::read(value, field); }});
    }

    const std::vector<Property>& properties() const { return properties_; }

  private:
    std::vector<Property> properties_;
};
