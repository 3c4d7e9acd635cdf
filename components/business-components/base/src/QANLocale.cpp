#include "KestromBase/QANLocale.h"

#include <cstdlib>
#include <sstream>

namespace {

// "zh_CN.UTF-8@pinyin" -> "zh_CN"; nothing for the neutral locales.
std::optional<std::string> localeName(const std::string& value) {
    std::string name = value.substr(0, value.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    return name;
}

std::string languageTag(std::string name) {
    for (char& c : name) {
        if (c == '_') c = '-';
    }
    return name;
}

std::optional<std::string> firstSet(const QANLocale::Getenv& getenv,
                                    std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto value = getenv(name);
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

QANLocale::Getenv QANLocale::processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::vector<std::string> QANLocale::preferredLanguages(const Getenv& getenv) {
    std::vector<std::string> languages;
    auto locale = firstSet(getenv, {"LC_ALL", "LC_MESSAGES", "LANG"});
    // LANGUAGE is ignored by the C library when the locale is the neutral one.
    auto list = getenv("LANGUAGE");
    if (list && locale && localeName(*locale)) {
        std::istringstream entries(*list);
        for (std::string entry; std::getline(entries, entry, ':');) {
            if (auto name = localeName(entry)) languages.push_back(languageTag(*name));
        }
    }
    if (languages.empty() && locale) {
        if (auto name = localeName(*locale)) languages.push_back(languageTag(*name));
    }
    return languages;
}

std::optional<std::string> QANLocale::currentLocaleIdentifier(const Getenv& getenv) {
    auto locale = firstSet(getenv, {"LC_ALL", "LANG"});
    if (!locale) return std::nullopt;
    return localeName(*locale);
}

std::optional<std::string> QANLocale::currentRegionCode(const Getenv& getenv) {
    auto identifier = currentLocaleIdentifier(getenv);
    if (!identifier) return std::nullopt;
    const std::size_t underscore = identifier->find('_');
    if (underscore == std::string::npos || underscore + 1 == identifier->size()) {
        return std::nullopt;
    }
    return identifier->substr(underscore + 1);
}
