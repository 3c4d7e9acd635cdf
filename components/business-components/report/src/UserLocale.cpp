#include "UserLocale.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

namespace report {

namespace {

// "zh_CN.UTF-8@modifier" -> "zh_CN"; "" for the locales that name no language.
std::string bareLocale(std::string text) {
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX") {
        return {};
    }
    return text;
}

std::string languageTag(std::string locale) {
    for (char& c : locale) {
        if (c == '_') c = '-';
    }
    return locale;
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The locale that governs messages: LC_ALL, then LC_MESSAGES, then LANG.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (std::string value = env(name); !value.empty()) {
            return bareLocale(value);
        }
    }
    return {};
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    std::string main = messagesLocale();
    // LANGUAGE is honoured only when a real locale is set, as gettext does.
    if (!main.empty()) {
        std::stringstream list(env("LANGUAGE"));
        for (std::string item; std::getline(list, item, ':');) {
            if (std::string bare = bareLocale(item); !bare.empty()) {
                languages.push_back(languageTag(bare));
            }
        }
        languages.push_back(languageTag(main));
    }
    return languages;
}

std::string regionCode() {
    std::string locale = messagesLocale();
    size_t underscore = locale.find('_');
    return underscore == std::string::npos ? std::string() : locale.substr(underscore + 1);
}

std::string makeUpperCaseUUID() {
    std::random_device random;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random() & 0xFF);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace report
