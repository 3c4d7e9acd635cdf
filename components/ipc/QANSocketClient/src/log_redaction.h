#pragma once
// Record text made fit for a log line: values of keys that carry secrets are masked and the
// text is capped, also when it is not valid JSON.

#include <cstddef>
#include <string>
#include <string_view>

namespace piplet {

inline constexpr std::size_t kMaxLoggedRecordBytes = 2048;
inline constexpr std::string_view kRedactedValue = "<redacted>";

// True for key names holding token, password, passwd, secret, cookie, ticket, session,
// credential or auth, in any case.
bool isSecretKey(std::string_view key);
std::string redactForLog(std::string_view text);

}  // namespace piplet
