#include "Corvex/CorvexConfig.h"

#include <nlohmann/json.hpp>

std::string CorvexConfig::description() const {
    const auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    const auto number = [](bool value) { return value ? 1 : 0; };
    const nlohmann::ordered_json fields = {
        {"identifier", text(identifier)},
        {"isReleaseApp", number(isReleaseApp)},
        {"isReleaseEnvironment", number(isReleaseEnvironment)},
        {"userId", text(userId)},
        {"channel", text(channel)},
        {"deponaLocalStoragePath", text(deponaResourceStoragePath)},
        {"updateMode", updateMode},
        {"updateIntervalTime", updateIntervalTime},
        {"destDictName", text(destDictName)},
        {"defaultLogLevel", defaultLogLevel},
        {"disableCrell", number(disableCrell)},
    };
    // Replacement keeps a stray byte of a caller's text from making the line unwritable.
    return "CorvexConfig:" + fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
