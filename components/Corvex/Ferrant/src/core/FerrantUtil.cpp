#include "Ferrant/core/FerrantUtil.h"

#include <cstdio>
#include <cstdlib>

#include <openssl/evp.h>

#include "qan/lifecycle/process_identity.h"

namespace ferrant::FerrantUtil {

namespace {

// "zh_CN.UTF-8@pinyin" -> "zh-CN"; "C" and "POSIX" name no language.
std::optional<std::string> languageTag(std::string value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") {
        return std::nullopt;
    }
    for (char& c : value) {
        if (c == '_') c = '-';
    }
    return value;
}

}  // namespace

std::optional<std::string> language() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) {
            continue;
        }
        std::string first(value);
        first = first.substr(0, first.find(':'));
        if (auto tag = languageTag(first)) {
            return tag;
        }
    }
    return std::nullopt;
}

std::optional<std::string> appVersionString() {
    std::string version = qan::lifecycle::ProcessIdentity::current().shortVersion;
    if (version.empty()) {
        return std::nullopt;
    }
    return version;
}

std::string bundleIdentifier() {
    std::string id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return id.empty() ? "Unknown" : id;
}

bool isEmpty(const std::optional<std::string>& text) {
    if (!text) {
        return true;
    }
    for (unsigned char c : *text) {
        // Blanks and line breaks of ASCII; anything else, UTF-8 included, is visible.
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
            return false;
        }
    }
    return true;
}

std::string md5HexDigest(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace ferrant::FerrantUtil
