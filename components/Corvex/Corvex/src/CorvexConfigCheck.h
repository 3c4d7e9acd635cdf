#pragma once
// What the set-up refuses before it touches any service: the identifier and the folder name
// become path components of the log and key-value folders, and the level must be one the
// logger knows.

#include "Corvex/CorvexConfig.h"
#include "qan/error/qan_error.h"

namespace corvex {

// A default-made error when the configuration can be used; otherwise domain "Corvex",
// code CorvexErrorBadConfig and a message naming the field.
QANError checkConfig(const CorvexConfig& config);

}  // namespace corvex
