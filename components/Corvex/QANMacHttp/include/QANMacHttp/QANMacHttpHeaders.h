#pragma once
// Header fields in the order they are sent. Names match without regard to case, as HTTP
// defines them; setting a name that is present replaces its value in place, so a later step
// of a header builder overwrites an earlier one without moving it.
//
//   QANMacHttpHeaders headers;
//   headers.set("Content-Type", "application/json");
//   headers.setIfAbsent("User-Agent", "QANMacNative/1.0");
//   std::optional<std::string> type = headers.get("content-type");

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class QANMacHttpHeaders {
  public:
    using Field = std::pair<std::string, std::string>;

    QANMacHttpHeaders() = default;
    QANMacHttpHeaders(std::initializer_list<Field> fields);

    void set(const std::string& name, const std::string& value);
    // Sets the value only when no field of that name exists yet.
    void setIfAbsent(const std::string& name, const std::string& value);
    void remove(const std::string& name);
    std::optional<std::string> get(const std::string& name) const;
    bool contains(const std::string& name) const { return get(name).has_value(); }

    // Copies each entry of a JSON object: a string as it is, any other value as its JSON text
    // (a number in decimal); null values are skipped. Anything but an object adds nothing.
    void addAll(const nlohmann::json& dictionary);

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    size_t size() const { return fields_.size(); }

    // "{name: value, ...}" for log lines; the values of the names in `hidden` are left out.
    std::string describe(const std::vector<std::string>& hidden = {}) const;

    friend bool operator==(const QANMacHttpHeaders&, const QANMacHttpHeaders&) = default;

  private:
    std::vector<Field> fields_;
};
