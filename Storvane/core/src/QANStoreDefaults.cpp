#include "StorvaneCore/QANStoreDefaults.h"

#include "StoreLog.h"
#include "qan/defaults/defaults.h"

QANStoreDefaults& QANStoreDefaults::standard() {
    static QANStoreDefaults defaults(kDomain);
    return defaults;
}

QANStoreDefaults::QANStoreDefaults(std::string domain) : domain_(std::move(domain)) {}

std::optional<qan::defaults::Value> QANStoreDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    qan::defaults::LoadResult loaded = qan::defaults::Defaults::load(domain_);
    if (!loaded) return std::nullopt;
    auto found = loaded.value().find(key);
    if (found == loaded.value().end()) return std::nullopt;
    return found->second;
}

bool QANStoreDefaults::boolForKey(const std::string& key) const {
    std::optional<qan::defaults::Value> value = objectForKey(key);
    const bool* flag = value ? value->get<bool>() : nullptr;
    return flag && *flag;
}

std::optional<std::string> QANStoreDefaults::stringForKey(const std::string& key) const {
    std::optional<qan::defaults::Value> value = objectForKey(key);
    const std::string* text = value ? value->get<std::string>() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

bool QANStoreDefaults::setObject(const qan::defaults::Value& value, const std::string& key) {
    return change(key, value);
}

bool QANStoreDefaults::setBool(bool value, const std::string& key) { return change(key, value); }

bool QANStoreDefaults::setString(const std::string& value, const std::string& key) {
    return change(key, value);
}

bool QANStoreDefaults::removeObjectForKey(const std::string& key) {
    return change(key, std::nullopt);
}

bool QANStoreDefaults::change(const std::string& key,
                              const std::optional<qan::defaults::Value>& value) {
    std::lock_guard lock(mutex_);
    qan::defaults::LoadResult loaded = qan::defaults::Defaults::load(domain_);
    if (!loaded) {
        STORE_LOG_ERROR("QANStoreDefaults", "读取用户默认值失败: %@", loaded.error().c_str());
        return false;
    }
    qan::defaults::Dictionary values = loaded.value();
    if (value) {
        values[key] = *value;
    } else if (values.erase(key) == 0) {
        return true;
    }
    qan::defaults::Status saved = qan::defaults::Defaults::save(domain_, values);
    if (!saved) {
        STORE_LOG_ERROR("QANStoreDefaults", "写入用户默认值失败: key=%@ %@", key.c_str(),
                        saved.error().c_str());
    }
    return saved.ok();
}
