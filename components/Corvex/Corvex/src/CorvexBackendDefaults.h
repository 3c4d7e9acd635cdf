#pragma once
// What the set-up takes from backend.json: every backend setting, application id and key and
// the update key that the program's configuration leaves unset.

#include <optional>

#include "BackendSettings/BackendSettings.h"
#include "Corvex/CorvexConfig.h"
#include "QANMacUpdater/QANMacUpdateConfig.h"

namespace corvex {

// The application ids and keys come from the file's entry for the configuration's identifier.
CorvexConfig withBackendDefaults(CorvexConfig config,
                                 const std::optional<backend::BackendSettings>& backend);
QANMacUpdateConfig withBackendDefaults(QANMacUpdateConfig config,
                                       const std::optional<backend::BackendSettings>& backend);

}  // namespace corvex
