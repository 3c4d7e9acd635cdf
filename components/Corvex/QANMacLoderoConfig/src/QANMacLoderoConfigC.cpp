#include "QANMacLoderoConfig/QANMacLoderoConfigC.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "Ferrant/FerrantJsonModelImpl.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"

namespace {

std::string text(const char* value) { return value ? value : ""; }

// One kept result per C function; valid until that function is called again.
class KeptText {
  public:
    const char* keep(std::string value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        return value_.c_str();
    }

  private:
    std::mutex mutex_;
    std::string value_;
};

char* copyOf(const std::optional<std::string>& value) {
    if (!value) {
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(value->size() + 1));
    if (copy) {
        std::memcpy(copy, value->c_str(), value->size() + 1);
    }
    return copy;
}

std::optional<nlohmann::json> parsedDefault(const char* defaultJson) {
    if (!defaultJson) {
        return std::nullopt;
    }
    return FerrantJsonModelImpl::sharedInstance()->objectFromJsonText(defaultJson);
}

using JsonRead = std::optional<nlohmann::json> (QANMacLoderoConfig::*)(
    const std::string&, const std::optional<nlohmann::json>&);

// The read's result as JSON text; none when there is no result or its text is empty.
std::optional<std::string> jsonRead(JsonRead read, const char* key, const char* defaultJson) {
    auto value =
        (QANMacLoderoConfig::sharedInstance().*read)(text(key), parsedDefault(defaultJson));
    if (!value) {
        return std::nullopt;
    }
    auto json = FerrantJsonModelImpl::sharedInstance()->jsonTextFromObject(*value);
    if (!json || json->empty()) {
        return std::nullopt;
    }
    return json;
}

}  // namespace

extern "C" {

void QANMacLoderoConfigC_Setup(const char* userId, const char* sentu, bool isRelease,
                               const char* appId, const char* appKey) {
    QANMacLoderoConfig::sharedInstance().setupWithUserId(text(userId), text(sentu), isRelease,
                                                         text(appId), text(appKey), std::nullopt);
}

void QANMacLoderoConfigC_SwitchUserId(const char* userId) {
    QANMacLoderoConfig::sharedInstance().switchUserId(text(userId));
}

void QANMacLoderoConfigC_SwitchSentu(const char* sentu) {
    QANMacLoderoConfig::sharedInstance().switchSentu(text(sentu));
}

void QANMacLoderoConfigC_SwitchEnvironment(bool isRelease) {
    QANMacLoderoConfig::sharedInstance().switchEnvironment(isRelease);
}

bool QANMacLoderoConfigC_IsSwitchOn(const char* key, bool defaultValue) {
    return QANMacLoderoConfig::sharedInstance().isSwitchOn(text(key), defaultValue);
}

int32_t QANMacLoderoConfigC_IntValueWithKey(const char* key, int32_t defaultValue) {
    const int64_t value =
        QANMacLoderoConfig::sharedInstance().intValueWithKey(text(key), defaultValue);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

float QANMacLoderoConfigC_FloatValueWithKey(const char* key, float defaultValue) {
    return QANMacLoderoConfig::sharedInstance().floatValueWithKey(text(key), defaultValue);
}

const char* QANMacLoderoConfigC_StringValueWithKey(const char* key, const char* defaultValue) {
    static auto* kept = new KeptText;
    auto value =
        QANMacLoderoConfig::sharedInstance().stringValueWithKey(text(key), text(defaultValue));
    return kept->keep(value.value_or(""));
}

const char* QANMacLoderoConfigC_ArrayValueWithKey(const char* key, const char* defaultJson) {
    static auto* kept = new KeptText;
    return kept->keep(
        jsonRead(&QANMacLoderoConfig::arrayValueWithKey, key, defaultJson).value_or(""));
}

const char* QANMacLoderoConfigC_MapValueWithKey(const char* key, const char* defaultJson) {
    static auto* kept = new KeptText;
    return kept->keep(
        jsonRead(&QANMacLoderoConfig::mapValueWithKey, key, defaultJson).value_or(""));
}

char* QANMacLoderoConfigC_StringValueWithKey_Copy(const char* key, const char* defaultValue) {
    return copyOf(
        QANMacLoderoConfig::sharedInstance().stringValueWithKey(text(key), text(defaultValue)));
}

char* QANMacLoderoConfigC_ArrayValueWithKey_Copy(const char* key, const char* defaultJson) {
    return copyOf(jsonRead(&QANMacLoderoConfig::arrayValueWithKey, key, defaultJson));
}

char* QANMacLoderoConfigC_MapValueWithKey_Copy(const char* key, const char* defaultJson) {
    return copyOf(jsonRead(&QANMacLoderoConfig::mapValueWithKey, key, defaultJson));
}

bool QANMacLoderoConfigC_HasConfigInfoWithKey(const char* key) {
    return QANMacLoderoConfig::sharedInstance().hasConfigInfoWithKey(text(key));
}

}  // extern "C"
