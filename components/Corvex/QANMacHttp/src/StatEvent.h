#pragma once
// The fields of a statistics event, gathered without building a JSON object: most events are
// only logged, and the log text is written straight from the fields.
//
//   StatEvent event;
//   event.set("m_err_code", 0);
//   event.set("m_err_code", 7);            // a later value of a key replaces the earlier one
//   std::string text = event.text();       // {"m_err_code":7}, as lenientJson(event.toJson())
//   reportEvent(code, event.toJson());     // only when the event is sent

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qanmac_http {

class StatEvent {
  public:
    // Room for every field a command's event has, so gathering them never moves them.
    StatEvent() { fields_.reserve(kUsualFields); }

    void set(std::string key, nlohmann::json value);

    // The same text as lenientJson(toJson()): keys in the JSON object's order, later values
    // winning, malformed UTF-8 replaced.
    std::string text() const;
    nlohmann::json toJson() const;

  private:
    static constexpr size_t kUsualFields = 48;

    // Indices of the fields that count (the last of each key), in key order.
    std::vector<size_t> order() const;

    std::vector<std::pair<std::string, nlohmann::json>> fields_;
};

}  // namespace qanmac_http
