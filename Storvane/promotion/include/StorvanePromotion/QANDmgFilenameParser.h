#pragma once
// Reads the promotion channel, the campaign hash and sometimes the wanted app out of the file
// name of the store's installer disk image.
//
//   QANPromotionSourceInfo info = QANDmgFilenameParser::parseFileName("macqan_1001_Ab3.dmg");
//   // info.parseOk, dmgFormat 2, channel "1001", hashId "Ab3", parseSummary "... reason=OK_nopkg"
//
// Names, after a copy suffix (" (1)", "-2") is dropped and up to four ".dmg" endings are
// removed: "macqan_<channel>_<hash>" (format 2) or "<package>_qaninstaller_<channel>_<hash>"
// (format 1). The channel is decimal digits, the hash ASCII letters, digits and '-'. A name
// that does not parse gives parseOk false without channel, hash or package, and the reason in
// the summary.

#include <optional>
#include <string>

#include "StorvanePromotion/QANPromotionSourceInfo.h"

class QANDmgFilenameParser {
  public:
    static QANPromotionSourceInfo parseFileName(const std::optional<std::string>& fileName);
    // Non-empty, ends with ".dmg", and starts with "macqan_" or holds "_qaninstaller_".
    static bool looksLikeInstallerDmgFileName(const std::string& fileName);
};
