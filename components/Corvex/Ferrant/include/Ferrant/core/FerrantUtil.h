#pragma once
// Small helpers shared across the remote configuration SDK.

#include <optional>
#include <string>
#include <string_view>

namespace ferrant::FerrantUtil {

inline constexpr const char* kSdkVersion = "1.3.7";

// The user's first preferred language from LANGUAGE (its first entry), LC_ALL, LC_MESSAGES or
// LANG, the first that is set and not "C"/"POSIX", written as a language tag ("zh_CN.UTF-8"
// gives "zh-CN"); none when no variable names one.
std::optional<std::string> language();
// The process identity's short version; none when it has none.
std::optional<std::string> appVersionString();
inline std::string sdkVersion() { return kSdkVersion; }
// The process identity's bundle identifier, "Unknown" when it has none.
std::string bundleIdentifier();
inline bool is64Bit() { return true; }
// True for none, empty text, or text of only blanks and line breaks.
bool isEmpty(const std::optional<std::string>& text);
inline bool isRunningUnderDebugger() { return false; }
// 32 lower-case hexadecimal digits of the MD5 of the text up to its first zero byte.
std::string md5HexDigest(std::string_view text);

}  // namespace ferrant::FerrantUtil
