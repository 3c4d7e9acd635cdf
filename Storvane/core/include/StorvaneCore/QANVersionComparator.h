#pragma once
// Dotted version strings with an optional pre-release identifier ("-beta") and build metadata
// ("+exp.5"), compared piece by piece.
//
//   QANVersionComparator::compareVersion("1.2.10", "1.2.9");            // 1
//   QANVersionComparator::isVersion("1.2", /*newerThan*/ "1.10");       // true: an update
//   QANVersionComparator::compareVersion("1.2.3-beta", "1.2.3");        // 1
//
// Numeric pieces compare by value however long they are (no overflow); pieces that are not
// all digits are dropped, not read as 0; a missing piece counts as 0; build metadata never
// counts. A version with a pre-release identifier ranks above the same version without one,
// and among identifiers the textually lower one ranks higher (digit runs by value).

#include <optional>
#include <string>
#include <vector>

class QANVersionComparator {
  public:
    using Version = std::optional<std::string>;

    // -1, 0 or 1; 0 (with an error line) when either is missing or blank.
    static int compareVersion(const Version& first, const Version& second);
    // True when `second` ranks above `first` (an update from the first to the second).
    static bool isVersion(const Version& first, const Version& newerThanVersion);
    static bool isVersionEqual(const Version& first, const Version& second);
    // The main parts only; a missing or empty version counts as "0.0.0".
    static int compareNumericVersion(const Version& first, const Version& second);
    // "0.0.0" for a missing or empty string.
    static std::string mainVersionFromVersion(const Version& version);
    static bool isValidVersionFormat(const Version& version);
    static std::vector<std::string> sortVersionsAscending(std::vector<std::string> versions);

    // The steps of the comparison.
    // The digit-only pieces of a main part, leading zeros removed ("007" -> "7").
    static std::vector<std::string> parseVersionComponents(const std::string& mainPart);
    static int compareVersionComponents(const std::vector<std::string>& first,
                                        const std::vector<std::string>& second);
    static std::optional<std::string> extractPrereleaseIdentifier(const std::string& version);
    static int comparePrereleaseIdentifiers(const std::optional<std::string>& first,
                                            const std::optional<std::string>& second);
    static bool isNumericString(const std::string& text);
};
