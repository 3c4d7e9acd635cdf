#include "StorvanePromotion/QANPromotionSourceInfo.h"

#include "StorvaneCore/QANStoreDefaults.h"

namespace {

using qan::defaults::Dictionary;
using qan::defaults::Value;

QANStoreDefaults& store(QANStoreDefaults* defaults) {
    return defaults ? *defaults : QANStoreDefaults::standard();
}

void putText(Dictionary& out, const char* key, const std::optional<std::string>& text) {
    if (text && !text->empty()) out[key] = *text;
}

std::optional<std::string> text(const Dictionary& in, const char* key) {
    auto found = in.find(key);
    if (found == in.end()) return std::nullopt;
    const std::string* value = found->second.get<std::string>();
    return value ? std::optional(*value) : std::nullopt;
}

// Booleans and numbers are all number objects on the platform: any of them counts.
std::optional<double> number(const Dictionary& in, const char* key) {
    auto found = in.find(key);
    if (found == in.end()) return std::nullopt;
    if (const auto* i = found->second.get<int64_t>()) return static_cast<double>(*i);
    if (const auto* d = found->second.get<double>()) return *d;
    if (const auto* b = found->second.get<bool>()) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

const char* shown(const std::optional<std::string>& text) { return text ? text->c_str() : "(nil)"; }

}  // namespace

Dictionary QANPromotionSourceInfo::toDictionary() const {
    Dictionary out;
    putText(out, "raw_file_name", rawDmgFileName);
    putText(out, "raw_file_path", rawDmgFilePath);
    out["parse_ok"] = parseOk;
    out["dmg_format"] = dmgFormat;
    putText(out, "pkg_name", pkgName);
    putText(out, "channel", channel);
    putText(out, "hash_id", hashId);
    out["consumed"] = consumed;
    if (installTimestamp > 0) out["install_ts"] = installTimestamp;
    if (firstLaunchTimestamp > 0) out["first_launch_ts"] = firstLaunchTimestamp;
    return out;
}

QANPromotionSourceInfo QANPromotionSourceInfo::fromDictionary(const Dictionary& in) {
    QANPromotionSourceInfo info;
    info.rawDmgFileName = text(in, "raw_file_name");
    info.rawDmgFilePath = text(in, "raw_file_path");
    info.parseOk = number(in, "parse_ok").value_or(0) != 0;
    info.dmgFormat = static_cast<int64_t>(number(in, "dmg_format").value_or(0));
    info.pkgName = text(in, "pkg_name");
    info.channel = text(in, "channel");
    info.hashId = text(in, "hash_id");
    info.consumed = number(in, "consumed").value_or(0) != 0;
    info.installTimestamp = number(in, "install_ts").value_or(0);
    info.firstLaunchTimestamp = number(in, "first_launch_ts").value_or(0);
    return info;
}

std::optional<QANPromotionSourceInfo> QANPromotionSourceInfo::loadFromUserDefaults(
    QANStoreDefaults* defaults) {
    const std::optional<Value> stored = store(defaults).objectForKey(kDefaultsKey);
    const Dictionary* dictionary = stored ? stored->get<Dictionary>() : nullptr;
    if (!dictionary || dictionary->empty()) return std::nullopt;
    return fromDictionary(*dictionary);
}

bool QANPromotionSourceInfo::saveToUserDefaults(QANStoreDefaults* defaults) const {
    return store(defaults).setObject(toDictionary(), kDefaultsKey);
}

void QANPromotionSourceInfo::removeFromUserDefaults(QANStoreDefaults* defaults) {
    store(defaults).removeObjectForKey(kDefaultsKey);
}

std::string QANPromotionSourceInfo::debugDescription() const {
    return std::string("<QANPromotionSourceInfo raw=") + shown(rawDmgFileName) +
           " parse_ok=" + (parseOk ? "1" : "0") + " fmt=" + std::to_string(dmgFormat) +
           " pkg=" + shown(pkgName) + " ch=" + shown(channel) + " hash=" + shown(hashId) +
           " consumed=" + (consumed ? "1" : "0") + ">";
}
