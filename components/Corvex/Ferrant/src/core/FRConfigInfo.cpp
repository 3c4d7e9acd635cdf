#include "Ferrant/core/FRConfigInfo.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "Ferrant/core/FRKeyedArchive.h"

namespace ferrant {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

template <class T>
bool parseWhole(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

template <class T>
T clampedFrom(const FRNumber& number) {
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (const auto* i = std::get_if<int64_t>(&number)) {
        if constexpr (std::is_unsigned_v<T>)
            return *i < 0 ? 0 : static_cast<T>(*i);
        else
            return static_cast<T>(*i);
    }
    if (const auto* u = std::get_if<uint64_t>(&number)) {
        return *u > static_cast<uint64_t>(hi) ? hi : static_cast<T>(*u);
    }
    const double d = std::trunc(std::get<double>(number));
    if (d <= static_cast<double>(lo)) return lo;
    if (d >= static_cast<double>(hi)) return hi;
    return static_cast<T>(d);
}

double asDouble(const FRNumber& number) {
    return std::visit([](auto v) { return static_cast<double>(v); }, number);
}

std::optional<nlohmann::json> parsedContainer(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_array() && !parsed.is_object()) {  // discarded, or a bare fragment
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::optional<FRConfigInfo> FRConfigInfo::create(const std::optional<std::string>& key,
                                                 const std::optional<std::string>& value,
                                                 uint64_t switchStatus,
                                                 std::shared_ptr<const FRABTestInfo> abTestInfo,
                                                 int64_t hitSubTaskId) {
    if (!key || key->empty()) {
        return std::nullopt;
    }
    FRConfigInfo info;
    info.key = *key;
    if (value && !value->empty()) {
        info.configValue = value;
    }
    info.switchValue = switchStatus;
    info.abTestInfo = std::move(abTestInfo);
    info.hitSubTaskId = hitSubTaskId;
    return info;
}

bool FRConfigInfo::isSwitchOnDefault(bool defaultValue) const {
    if (switchValue == FRSwitchStateOff) return false;
    if (switchValue == FRSwitchStateOn) return true;
    return defaultValue;
}

std::optional<FRNumber> FRConfigInfo::numberValue() const {
    if (!configValue) {
        return std::nullopt;
    }
    std::string_view text = trimmed(*configValue);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    if (int64_t i = 0; parseWhole(text, i)) return FRNumber(i);
    if (uint64_t u = 0; parseWhole(text, u)) return FRNumber(u);
    // Only decimal notation: from_chars would also take "inf" and "nan".
    const bool decimal = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' ||
               c == 'E' || c == '+';
    });
    if (double d = 0; decimal && parseWhole(text, d) && std::isfinite(d)) return FRNumber(d);
    return std::nullopt;
}

bool FRConfigInfo::boolValue() const {
    if (!configValue) {
        return false;
    }
    std::string lowered = *configValue;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "true" || lowered == "yes") return true;
    if (lowered == "false" || lowered == "no") return false;
    auto number = numberValue();
    return number && asDouble(*number) != 0;
}

int64_t FRConfigInfo::fr_intValue() const {
    auto number = numberValue();
    return number ? clampedFrom<int64_t>(*number) : 0;
}

uint64_t FRConfigInfo::uintValue() const {
    auto number = numberValue();
    return number ? clampedFrom<uint64_t>(*number) : 0;
}

float FRConfigInfo::floatValue() const { return static_cast<float>(doubleValue()); }

double FRConfigInfo::doubleValue() const {
    auto number = numberValue();
    return number ? asDouble(*number) : 0.0;
}

std::optional<std::vector<uint8_t>> FRConfigInfo::dataValue() const {
    if (!configValue) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(configValue->begin(), configValue->end());
}

std::optional<nlohmann::json> FRConfigInfo::arrayValue() const {
    auto parsed = parsedContainer(configValue);
    if (!parsed || !parsed->is_array()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<nlohmann::json> FRConfigInfo::mapValue() const {
    auto parsed = parsedContainer(configValue);
    if (!parsed) {
        return std::nullopt;
    }
    if (parsed->is_object()) {
        return parsed;
    }
    if (parsed->size() == 1 && (*parsed)[0].is_object()) {
        return (*parsed)[0];
    }
    return std::nullopt;
}

std::string FRConfigInfo::description() const {
    return key + ": on=" + std::to_string(switchValue) + ", t=" + debugInfo.value_or("(null)") +
           ", st=" + std::to_string(hitSubTaskId);
}

tessel::Bytes FRConfigInfo::archive() const {
    FRKeyedArchiver out;
    out.encodeString("key", key);
    if (configValue) out.encodeString("configValue", *configValue);
    if (abTestInfo) out.encodeBytes("abTestInfo", abTestInfo->archive());
    out.encodeInt("switchValue", static_cast<int64_t>(switchValue));
    out.encodeInt("conditionId", conditionId);
    if (debugInfo) out.encodeString("debugInfo", *debugInfo);
    out.encodeInt("hitSubTaskId", hitSubTaskId);
    out.encodeInt("config_value_type", static_cast<int64_t>(config_value_type));
    return out.finish();
}

std::optional<FRConfigInfo> FRConfigInfo::unarchive(const tessel::Bytes& bytes,
                                                    std::string* error) {
    auto in = FRKeyedUnarchiver::open(bytes, error);
    if (!in) {
        return std::nullopt;
    }
    FRConfigInfo info;
    std::optional<std::string> key;
    std::optional<tessel::Bytes> abTest;
    int64_t switchValue = 0;
    int64_t valueType = 0;
    const bool ok =
        in->decodeString("key", key) && in->decodeString("configValue", info.configValue) &&
        in->decodeBytes("abTestInfo", abTest) && in->decodeInt("switchValue", switchValue) &&
        in->decodeInt32("conditionId", info.conditionId) &&
        in->decodeString("debugInfo", info.debugInfo) &&
        in->decodeInt("hitSubTaskId", info.hitSubTaskId) &&
        in->decodeInt("config_value_type", valueType);
    if (!ok) {
        if (error) *error = in->error();
        return std::nullopt;
    }
    if (!key || key->empty()) {
        if (error) *error = "archive has no key";
        return std::nullopt;
    }
    info.key = *key;
    if (info.configValue && info.configValue->empty()) {
        info.configValue.reset();
    }
    info.switchValue = static_cast<uint64_t>(switchValue);
    info.config_value_type = static_cast<uint64_t>(valueType);
    if (abTest) {
        std::string why;
        auto ab = FRABTestInfo::unarchive(*abTest, &why);
        if (!ab) {
            if (error) *error = "entry \"abTestInfo\": " + why;
            return std::nullopt;
        }
        info.abTestInfo = std::make_shared<const FRABTestInfo>(std::move(*ab));
    }
    return info;
}

}  // namespace ferrant
