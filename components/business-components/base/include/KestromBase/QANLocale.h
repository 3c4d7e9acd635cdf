#pragma once
// The user's language and locale as the session's environment gives them.
//
//   auto languages = QANLocale::preferredLanguages();      // {"zh-CN", "en"} from LANGUAGE
//   auto identifier = QANLocale::currentLocaleIdentifier(); // "zh_CN" from LC_ALL or LANG
//   auto region = QANLocale::currentRegionCode();           // "CN"
//
// Every program reads the user's language and region here, so they agree on them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QANLocale {
    // Reads one environment variable; nothing when unset.
    using Getenv = std::function<std::optional<std::string>(const char* name)>;

    static Getenv processEnvironment();
    // LANGUAGE's list, else the locale of LC_ALL, LC_MESSAGES or LANG, as language tags
    // ("zh_CN.UTF-8" -> "zh-CN"); "C" and "POSIX" name no language.
    static std::vector<std::string> preferredLanguages(const Getenv& getenv = processEnvironment());
    // The locale of LC_ALL or LANG without encoding and modifier ("zh_CN"); nothing for "C",
    // "POSIX" or none.
    static std::optional<std::string> currentLocaleIdentifier(
        const Getenv& getenv = processEnvironment());
    // The country part of currentLocaleIdentifier ("CN" for "zh_CN"); nothing when it has none.
    static std::optional<std::string> currentRegionCode(
        const Getenv& getenv = processEnvironment());
};
