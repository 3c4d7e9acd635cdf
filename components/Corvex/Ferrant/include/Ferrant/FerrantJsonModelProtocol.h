#pragma once
// JSON text to objects and back, as the services exchange them with their host.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class FerrantJsonModelProtocol {
  public:
    virtual ~FerrantJsonModelProtocol() = default;
    // None for a text that is not JSON.
    virtual std::optional<nlohmann::json> objectFromJsonText(const std::string& text) = 0;
    // None for an object that cannot be written as JSON text (e.g. invalid UTF-8).
    virtual std::optional<std::string> jsonTextFromObject(const nlohmann::json& object) = 0;
};
