#include "Ferrant/FerrantJsonModelImpl.h"

const std::shared_ptr<FerrantJsonModelImpl>& FerrantJsonModelImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<FerrantJsonModelImpl>(std::make_shared<FerrantJsonModelImpl>());
    return *instance;
}

std::optional<nlohmann::json> FerrantJsonModelImpl::objectFromJsonText(const std::string& text) {
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> FerrantJsonModelImpl::jsonTextFromObject(const nlohmann::json& object) {
    try {
        return object.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
