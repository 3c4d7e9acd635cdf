#pragma once
// Base class of the product's JSON models: camelCase properties, snake_case JSON keys.
//
//   class QANCard : public QANBaseModel {
//     public:
//       std::optional<std::string> imageVersion;   // "image_version" (or "imageVersion")
//       std::optional<std::string> cardid;         // "card_id", an exception to the rule
//       int64_t count = 0;                         // "count"
//     protected:
//       void declareProperties(QANPropertyList& list) override {
//           QANBaseModel::declareProperties(list);
//           list.add("imageVersion", imageVersion);
//           list.add("cardid", cardid);
//           list.add("count", count);
//       }
//       QANPropertyKeyTable qan_additionalCustomPropertyMapper() const override {
//           return {{"cardid", {"card_id"}}};
//       }
//   };
//   std::optional<QANCard> card = QANBaseModel::modelWithJSON<QANCard>(json);
//   nlohmann::json back = card->toJSON();
//
// Key rule: every upper-case letter becomes "_" plus its lower-case form, except a first
// character, which is only lowered ("useDPIConfig" -> "use_d_p_i_config"). A property whose key
// differs from its name maps to {key, name}: the key is read first and written, the name is a
// read fallback. A subclass adds exceptions through qan_additionalCustomPropertyMapper, whose
// entries replace the automatic ones. Properties without a value are left out of the JSON.
//
// Conversions never throw. The table depends only on the class, so any thread may ask for it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromBase/QANModelProperty.h"
#include "KestromBase/QANPropertyList.h"

// The JSON keys of one property, in reading order; the first is the one written.
using QANPropertyKeys = std::vector<std::string>;
// Property name -> its keys.
using QANPropertyKeyTable = std::map<std::string, QANPropertyKeys>;

class QANBaseModel {
  public:
    virtual ~QANBaseModel() = default;

    // The property-to-key table of this object's class.
    QANPropertyKeyTable modelCustomPropertyMapper() const;

    // Extra entries for properties whose key does not follow the rule; none here.
    virtual QANPropertyKeyTable qan_additionalCustomPropertyMapper() const { return {}; }

    // Fills every declared property from the first of its keys present in `object`. Keys that
    // are missing, or carry a value the property cannot take, leave the property as it was.
    // false when `object` is not a JSON object (nothing changes then).
    bool updateWithJSON(const nlohmann::json& object);

    // A JSON object with every property that has a value, under its first key.
    nlohmann::json toJSON() const;
    std::string toJSONString() const;

    // The rule applied to one property name.
    static std::string snakeCaseKeyForPropertyName(std::string_view name);

    // A model filled from a JSON object, or std::nullopt when it is not an object.
    template <class Model>
    static std::optional<Model> modelWithJSON(const nlohmann::json& object) {
        static_assert(std::is_base_of_v<QANBaseModel, Model>);
        Model model;
        if (!model.updateWithJSON(object)) return std::nullopt;
        return model;
    }

    // The same from JSON text; std::nullopt for text that is not a JSON object.
    template <class Model>
    static std::optional<Model> modelWithJSONString(std::string_view text) {
        return modelWithJSON<Model>(parseObject(text));
    }

  protected:
    QANBaseModel() = default;
    QANBaseModel(const QANBaseModel&) = default;
    QANBaseModel& operator=(const QANBaseModel&) = default;
    QANBaseModel(QANBaseModel&&) = default;
    QANBaseModel& operator=(QANBaseModel&&) = default;

    // Each class adds the properties it declares itself, after calling its direct base class's
    // declareProperties. QANBaseModel declares none.
    virtual void declareProperties(QANPropertyList& list) { (void)list; }

  private:
    static nlohmann::json parseObject(std::string_view text);
    QANPropertyList boundProperties() const;
};

// Nested models travel as JSON objects.
template <class T>
struct QANJsonValue<T, std::enable_if_t<std::is_base_of_v<QANBaseModel, T>>> {
    static std::optional<nlohmann::json> write(const T& v) { return v.toJSON(); }
    static bool read(const nlohmann::json& j, T& out) {
        T value;
        if (!value.updateWithJSON(j)) return false;
        out = std::move(value);
        return true;
    }
};
