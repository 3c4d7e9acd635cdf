#pragma once
// The services' JSON mapping over nlohmann-json, one per process.

#include <memory>

#include "Ferrant/FerrantJsonModelProtocol.h"

class FerrantJsonModelImpl final : public FerrantJsonModelProtocol {
  public:
    static const std::shared_ptr<FerrantJsonModelImpl>& sharedInstance();

    std::optional<nlohmann::json> objectFromJsonText(const std::string& text) override;
    std::optional<std::string> jsonTextFromObject(const nlohmann::json& object) override;
};
