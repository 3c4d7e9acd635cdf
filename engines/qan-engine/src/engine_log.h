#pragma once
// Log lines of the stand-in engine carry the tag "QanEngine". A line below the default
// logger's level is neither formatted nor are its arguments evaluated; without a set-up logger
// (unit tests) nothing is written.

#include <cstdint>
#include <memory>

#include "QANMacLog/QANMacLog.h"

namespace qan_engine {

// The default logger when it writes `level`, else null.
std::shared_ptr<QANMacLog> engineLoggerFor(QANMacLogLevel level);

}  // namespace qan_engine

#define QAN_ENGINE_LOG(level, ...)                                                               \
    do {                                                                                         \
        if (auto engineLogger_ = qan_engine::engineLoggerFor(level))                             \
            engineLogger_->log((level), "QanEngine", __FILE__, __func__, __LINE__, __VA_ARGS__); \
    } while (0)
