#pragma once
// Log lines of the long link's service side, through the default logger. Formats are the
// logger's: printf directives plus `%@` for a `const char*` (null prints "(null)").

#include <optional>
#include <string>

#include "QANMacLog/QANMacLog.h"

#define SERVALO_LONGLINK_LOG(level, tag, ...) \
    QANMacLog::sharedInstance()->log(level, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace servalo::longlink_log {

inline constexpr const char* kManagerTag = "ServaloLongLink";
inline constexpr const char* kForwarderTag = "ServaloPushForwarder";

// An optional text for `%@`: null when absent.
inline const char* textOrNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

}  // namespace servalo::longlink_log
