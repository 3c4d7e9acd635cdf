#include "StorvanePromotion/QANDmgFilenameParser.h"

#include <algorithm>

namespace {

constexpr std::string_view kSuffix = ".dmg";
constexpr std::string_view kWithoutPkgPrefix = "macqan_";
constexpr std::string_view kWithPkgMarker = "_qaninstaller_";
constexpr int kMaxSuffixRemovals = 4;
constexpr size_t kMaxCopyNumberDigits = 4;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool validChannel(const std::string& channel) {
    return !channel.empty() && std::all_of(channel.begin(), channel.end(), isAsciiDigit);
}

bool validHash(const std::string& hash) {
    return !hash.empty() && std::all_of(hash.begin(), hash.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '-';
    });
}

// Drops what the system adds to a copy of the file: " (1)", "(2)" or "-2" before ".dmg".
std::string withoutCopySuffix(const std::string& name) {
    if (!name.ends_with(kSuffix)) return name;
    std::string base = name.substr(0, name.size() - kSuffix.size());
    if (base.empty()) return name;
    const size_t cut = base.find_first_of(" (");
    if (cut != std::string::npos && cut != 0) base.resize(cut);
    const size_t dash = base.rfind('-');
    if (dash != std::string::npos && dash != 0) {
        const std::string tail = base.substr(dash + 1);
        if (!tail.empty() && tail.size() <= kMaxCopyNumberDigits &&
            std::all_of(tail.begin(), tail.end(), isAsciiDigit)) {
            base.resize(dash);
        }
    }
    return base + std::string(kSuffix);
}

std::string shown(const std::optional<std::string>& text) { return text ? *text : "(nil)"; }

void summarize(QANPromotionSourceInfo& info, const char* reason) {
    info.parseSummary = "raw=" + shown(info.rawDmgFileName) + " ok=" + (info.parseOk ? "1" : "0") +
                        " fmt=" + std::to_string(info.dmgFormat) + " pkg=" + shown(info.pkgName) +
                        " ch=" + shown(info.channel) + " hash=" + shown(info.hashId) +
                        " reason=" + reason;
}

// The record after a failed split: the candidates show in the summary only.
void refuse(QANPromotionSourceInfo& info, const char* reason) {
    summarize(info, reason);
    info.pkgName.reset();
    info.channel.reset();
    info.hashId.reset();
}

void parseCore(QANPromotionSourceInfo& info, const std::string& core) {
    if (core.starts_with(kWithoutPkgPrefix)) {
        const std::string rest = core.substr(kWithoutPkgPrefix.size());
        const size_t split = rest.rfind('_');
        if (split == std::string::npos) return summarize(info, "nopkg_missing_underscore");
        info.channel = rest.substr(0, split);
        info.hashId = rest.substr(split + 1);
        if (!validChannel(*info.channel) || !validHash(*info.hashId)) {
            return refuse(info, "nopkg_invalid_ch_or_hash");
        }
        info.parseOk = true;
        info.dmgFormat = QANPromotionSourceInfo::kFormatWithoutPkg;
        return summarize(info, "OK_nopkg");
    }
    const size_t marker = core.find(kWithPkgMarker);
    if (marker == std::string::npos) return summarize(info, "no_format_match");
    if (marker == 0) return summarize(info, "withpkg_empty_pkg");
    info.pkgName = core.substr(0, marker);
    const std::string rest = core.substr(marker + kWithPkgMarker.size());
    const size_t split = rest.rfind('_');
    if (split == std::string::npos) return refuse(info, "withpkg_missing_underscore");
    info.channel = rest.substr(0, split);
    info.hashId = rest.substr(split + 1);
    if (!validChannel(*info.channel) || !validHash(*info.hashId)) {
        return refuse(info, "withpkg_invalid_ch_or_hash");
    }
    info.parseOk = true;
    info.dmgFormat = QANPromotionSourceInfo::kFormatWithPkg;
    summarize(info, "OK_withpkg");
}

}  // namespace

QANPromotionSourceInfo QANDmgFilenameParser::parseFileName(
    const std::optional<std::string>& fileName) {
    QANPromotionSourceInfo info;
    if (!fileName || fileName->empty()) {
        summarize(info, "empty_filename");
        return info;
    }
    info.rawDmgFileName = *fileName;
    const std::string name = withoutCopySuffix(*fileName);
    if (!name.ends_with(kSuffix)) {
        summarize(info, "not_dmg_suffix");
        return info;
    }
    std::string core = name;
    for (int i = 0; i < kMaxSuffixRemovals && core.ends_with(kSuffix); ++i) {
        core.resize(core.size() - kSuffix.size());
    }
    if (core.empty()) {
        summarize(info, "empty_core_after_strip_dmg");
        return info;
    }
    parseCore(info, core);
    return info;
}

bool QANDmgFilenameParser::looksLikeInstallerDmgFileName(const std::string& fileName) {
    return !fileName.empty() && fileName.ends_with(kSuffix) &&
           (fileName.starts_with(kWithoutPkgPrefix) ||
            fileName.find(kWithPkgMarker) != std::string::npos);
}
