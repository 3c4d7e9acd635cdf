#include <nlohmann/json.hpp>

#include "QANMacUpdater/QANUpdaterParam.h"

std::string QANUpdaterParam::description() const {
    const nlohmann::json shown{{"sentu36", sentu36.value_or("")}, {"appId", appId.value_or("")}};
    return "QANUpdaterParam:" + shown.dump();
}
