#include "StorvaneCore/QANVersionComparator.h"

#include <algorithm>
#include <cctype>

#include "StoreLog.h"

namespace {

constexpr const char* kTag = "QANVersionComparator";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string trimmed(const std::string& text, const char* blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Spaces and line breaks at either end.
std::string trimmedVersion(const std::string& text) { return trimmed(text, " \t\n\r\v\f"); }

std::string withoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Two digit runs by value, whatever their length.
int compareDigits(const std::string& a, const std::string& b) {
    const std::string x = withoutLeadingZeros(a);
    const std::string y = withoutLeadingZeros(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Text order with digit runs compared by value ("rc2" before "rc10").
int compareNumericAware(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd])) ++iEnd;
            while (jEnd < b.size() && isDigit(b[jEnd])) ++jEnd;
            if (int order = compareDigits(a.substr(i, iEnd - i), b.substr(j, jEnd - j))) {
                return order;
            }
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

// The text before the first "-", then before the first "+".
std::string mainPartOf(const std::string& version) {
    const std::string beforeDash = version.substr(0, version.find('-'));
    return beforeDash.substr(0, beforeDash.find('+'));
}

}  // namespace

int QANVersionComparator::compareVersion(const Version& first, const Version& second) {
    if (!first || !second) {
        STORE_LOG_ERROR(kTag, "版本比较失败: 输入参数为nil");
        return 0;
    }
    const std::string a = trimmedVersion(*first);
    const std::string b = trimmedVersion(*second);
    if (a.empty() || b.empty()) {
        STORE_LOG_ERROR(kTag, "版本比较失败: 版本号为空字符串");
        return 0;
    }
    if (a == b) return 0;
    if (int order = compareVersionComponents(parseVersionComponents(mainPartOf(a)),
                                             parseVersionComponents(mainPartOf(b)))) {
        return order;
    }
    return comparePrereleaseIdentifiers(extractPrereleaseIdentifier(a),
                                        extractPrereleaseIdentifier(b));
}

bool QANVersionComparator::isVersion(const Version& first, const Version& newerThanVersion) {
    const bool update = compareVersion(first, newerThanVersion) == -1;
    STORE_LOG_INFO(kTag, "版本比较: %@ vs %@ -> %@", newerThanVersion.value_or("(null)").c_str(),
                   first.value_or("(null)").c_str(), update ? "更新" : "不更新");
    return update;
}

bool QANVersionComparator::isVersionEqual(const Version& first, const Version& second) {
    return compareVersion(first, second) == 0;
}

int QANVersionComparator::compareNumericVersion(const Version& first, const Version& second) {
    return compareVersionComponents(parseVersionComponents(mainVersionFromVersion(first)),
                                    parseVersionComponents(mainVersionFromVersion(second)));
}

std::string QANVersionComparator::mainVersionFromVersion(const Version& version) {
    if (!version || version->empty()) return "0.0.0";
    return mainPartOf(trimmedVersion(*version));
}

// ^\d+(\.\d+)*(-[a-zA-Z0-9]+(\.[a-zA-Z0-9]+)*)?(\+[a-zA-Z0-9]+(\.[a-zA-Z0-9]+)*)?$, matched
// by hand: a backtracking matcher's recursion grows with the input's length.
bool QANVersionComparator::isValidVersionFormat(const Version& version) {
    if (!version || version->empty()) return false;
    const std::string& text = *version;
    std::size_t at = 0;
    // One or more runs of `accepts`, separated by single dots.
    auto dottedRuns = [&](auto accepts) {
        do {
            const std::size_t start = at;
            while (at < text.size() && accepts(text[at])) ++at;
            if (at == start) return false;
        } while (at < text.size() && text[at] == '.' && ++at);
        return true;
    };
    auto alphanumeric = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    if (!dottedRuns(isDigit)) return false;
    if (at < text.size() && text[at] == '-' && !(++at, dottedRuns(alphanumeric))) return false;
    if (at < text.size() && text[at] == '+' && !(++at, dottedRuns(alphanumeric))) return false;
    return at == text.size();
}

std::vector<std::string> QANVersionComparator::sortVersionsAscending(
    std::vector<std::string> versions) {
    std::stable_sort(
        versions.begin(), versions.end(),
        [](const std::string& a, const std::string& b) { return compareVersion(a, b) < 0; });
    return versions;
}

std::vector<std::string> QANVersionComparator::parseVersionComponents(const std::string& mainPart) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= mainPart.size()) {
        std::size_t dot = mainPart.find('.', start);
        if (dot == std::string::npos) dot = mainPart.size();
        const std::string piece = trimmed(mainPart.substr(start, dot - start), " \t");
        if (isNumericString(piece)) pieces.push_back(withoutLeadingZeros(piece));
        start = dot + 1;
    }
    return pieces;
}

int QANVersionComparator::compareVersionComponents(const std::vector<std::string>& first,
                                                   const std::vector<std::string>& second) {
    const std::size_t count = std::max(first.size(), second.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& a = i < first.size() ? first[i] : "0";
        const std::string& b = i < second.size() ? second[i] : "0";
        if (int order = compareDigits(a, b)) return order;
    }
    return 0;
}

std::optional<std::string> QANVersionComparator::extractPrereleaseIdentifier(
    const std::string& version) {
    const std::size_t dash = version.find('-');
    if (dash == std::string::npos) return std::nullopt;
    std::string identifier = version.substr(dash + 1);
    identifier = identifier.substr(0, identifier.find('+'));
    if (identifier.empty()) return std::nullopt;
    return identifier;
}

int QANVersionComparator::comparePrereleaseIdentifiers(const std::optional<std::string>& first,
                                                       const std::optional<std::string>& second) {
    if (!first && !second) return 0;
    if (first && !second) return 1;
    if (!first) return -1;
    return -compareNumericAware(*first, *second);
}

bool QANVersionComparator::isNumericString(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}
