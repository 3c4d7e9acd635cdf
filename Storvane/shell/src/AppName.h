#pragma once
// The product name the store's texts use: the bundle's name, or "Qandor" without one.

#include <string>

#include "StorvaneCore/QANAppConfig.h"

inline std::string storeAppName() { return QANAppConfig::appName().value_or("Qandor"); }
