#pragma once
// The promotion source of this installation: what the installer disk image's file name said
// (channel, hash, sometimes the wanted app), kept in the store's user defaults until the first
// foreground launch has applied it.
//
//   QANPromotionSourceInfo info = QANDmgFilenameParser::parseFileName(name);
//   info.rawDmgFilePath = path;
//   info.installTimestamp = secondsSince1970;
//   info.saveToUserDefaults();
//   if (auto stored = QANPromotionSourceInfo::loadFromUserDefaults()) ...
//
// Stored as one dictionary under "QANPromotionSourceInfo" (keys below); strings only when
// non-empty, timestamps only when above 0. A stored value of the wrong type reads as empty.

#include <cstdint>
#include <optional>
#include <string>

#include "qan/defaults/value.h"

class QANStoreDefaults;

struct QANPromotionSourceInfo {
    static constexpr const char* kDefaultsKey = "QANPromotionSourceInfo";

    // dmgFormat values.
    static constexpr int64_t kFormatNone = 0;
    static constexpr int64_t kFormatWithPkg = 1;
    static constexpr int64_t kFormatWithoutPkg = 2;

    std::optional<std::string> rawDmgFileName;  // "raw_file_name"
    std::optional<std::string> rawDmgFilePath;  // "raw_file_path"
    bool parseOk = false;                       // "parse_ok"
    int64_t dmgFormat = kFormatNone;            // "dmg_format"
    std::optional<std::string> pkgName;         // "pkg_name"
    std::optional<std::string> channel;         // "channel"
    std::optional<std::string> hashId;          // "hash_id"
    bool consumed = false;                      // "consumed"
    double installTimestamp = 0;                // "install_ts", seconds since 1970
    double firstLaunchTimestamp = 0;            // "first_launch_ts"
    std::optional<std::string> parseSummary;    // not stored

    // An empty `defaults` means the store's standard user defaults.
    static std::optional<QANPromotionSourceInfo> loadFromUserDefaults(
        QANStoreDefaults* defaults = nullptr);
    bool saveToUserDefaults(QANStoreDefaults* defaults = nullptr) const;
    static void removeFromUserDefaults(QANStoreDefaults* defaults = nullptr);

    qan::defaults::Dictionary toDictionary() const;
    static QANPromotionSourceInfo fromDictionary(const qan::defaults::Dictionary& stored);

    bool isWithPkgFormat() const { return dmgFormat == kFormatWithPkg; }
    bool needsRemoteFetch() const { return !consumed && hashId && !hashId->empty(); }
    // "<QANPromotionSourceInfo raw=… parse_ok=… fmt=… pkg=… ch=… hash=… consumed=…>"
    std::string debugDescription() const;
};
