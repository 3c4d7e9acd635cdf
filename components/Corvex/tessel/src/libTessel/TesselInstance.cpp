#define TESSEL_LOG_SOURCE "Tessel"

#include <utility>

#include "TesselRegistry.h"
#include "tessel/MemoryFile.h"
#include "tessel/ScopedLock.h"
#include "tessel/Tessel.h"
#include "tessel/TesselBuffer.h"
#include "tessel/TesselLog.h"
#include "tessel/libTessel/Tessel.h"

using tessel::ScopedLock;
using tessel::ThreadLock;

namespace {

std::string toKey(const tessel::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Objects read back as the class the caller asked for, or the default when absent.
template <typename T>
std::optional<T> getObjectOrDefault(tessel::Tessel* core, const std::string& key,
                                    tessel::ObjectClass cls, std::optional<T> defaultValue,
                                    bool* hasValue) {
    if (key.empty() || core == nullptr) {
        if (hasValue != nullptr) {
            *hasValue = false;
        }
        return defaultValue;
    }
    auto object = core->getObject(key, cls);
    const T* value = object ? std::get_if<T>(&*object) : nullptr;
    if (hasValue != nullptr) {
        *hasValue = value != nullptr;
    }
    return value != nullptr ? std::optional<T>(*value) : defaultValue;
}

}  // namespace

Tessel::Tessel(tessel::Tessel* core, std::string mmapKey)
    : m_mmapID(core ? core->mmapID() : std::string()),
      m_mmapKey(std::move(mmapKey)),
      m_tessel(core) {}

Tessel::~Tessel() {
    auto& registry = TesselRegistry::shared();
    ScopedLock<ThreadLock> guard(&registry.lock);
    if (m_tessel == nullptr || !registry.detach(*this)) {
        return;
    }
    m_tessel->clearMemoryCache(false);
    TesselInfo("dealloc %s", m_mmapID.c_str());
    m_tessel->close();
}

// ---- writes ----

bool Tessel::setObject(const std::optional<tessel::Object>& object, const std::string& key) {
    if (m_tessel == nullptr || key.empty()) {
        return false;
    }
    if (!object) {
        m_tessel->removeValueForKey(key);
        return true;
    }
    return m_tessel->set(*object, key);
}

bool Tessel::setObject(const std::optional<tessel::Object>& object, const std::string& key,
                       uint32_t expireDuration) {
    if (m_tessel == nullptr || key.empty()) {
        return false;
    }
    if (!object) {
        m_tessel->removeValueForKey(key);
        return true;
    }
    return m_tessel->set(*object, key, expireDuration);
}

bool Tessel::setString(const std::string& value, const std::string& key) {
    return setObject(tessel::Object(value), key);
}

bool Tessel::setString(const std::string& value, const std::string& key, uint32_t expireDuration) {
    return setObject(tessel::Object(value), key, expireDuration);
}

bool Tessel::setData(const tessel::Bytes& value, const std::string& key) {
    return setObject(tessel::Object(value), key);
}

bool Tessel::setData(const tessel::Bytes& value, const std::string& key, uint32_t expireDuration) {
    return setObject(tessel::Object(value), key, expireDuration);
}

bool Tessel::setDate(tessel::Date value, const std::string& key) {
    return setObject(tessel::Object(value), key);
}

bool Tessel::setDate(tessel::Date value, const std::string& key, uint32_t expireDuration) {
    return setObject(tessel::Object(value), key, expireDuration);
}

#define TESSEL_SCALAR_SETTERS(Name, Type)                                                 \
    bool Tessel::set##Name(Type value, const std::string& key) {                          \
        return m_tessel != nullptr && m_tessel->set(value, key);                          \
    }                                                                                     \
    bool Tessel::set##Name(Type value, const std::string& key, uint32_t expireDuration) { \
        return m_tessel != nullptr && m_tessel->set(value, key, expireDuration);          \
    }

TESSEL_SCALAR_SETTERS(Bool, bool)
TESSEL_SCALAR_SETTERS(Int32, int32_t)
TESSEL_SCALAR_SETTERS(UInt32, uint32_t)
TESSEL_SCALAR_SETTERS(Int64, int64_t)
TESSEL_SCALAR_SETTERS(UInt64, uint64_t)
TESSEL_SCALAR_SETTERS(Float, float)
TESSEL_SCALAR_SETTERS(Double, double)

#undef TESSEL_SCALAR_SETTERS

// ---- reads ----

std::optional<tessel::Object> Tessel::getObjectOfClass(tessel::ObjectClass cls,
                                                       const std::string& key) {
    if (m_tessel == nullptr || key.empty()) {
        return std::nullopt;
    }
    return m_tessel->getObject(key, cls);
}

#define TESSEL_SCALAR_GETTER(Name, Type)                                                        \
    Type Tessel::get##Name##ForKey(const std::string& key, Type defaultValue, bool* hasValue) { \
        if (m_tessel == nullptr) {                                                              \
            if (hasValue != nullptr) *hasValue = false;                                         \
            return defaultValue;                                                                \
        }                                                                                       \
        return m_tessel->get##Name(key, defaultValue, hasValue);                                \
    }

TESSEL_SCALAR_GETTER(Bool, bool)
TESSEL_SCALAR_GETTER(Int32, int32_t)
TESSEL_SCALAR_GETTER(UInt32, uint32_t)
TESSEL_SCALAR_GETTER(Int64, int64_t)
TESSEL_SCALAR_GETTER(UInt64, uint64_t)
TESSEL_SCALAR_GETTER(Float, float)
TESSEL_SCALAR_GETTER(Double, double)

#undef TESSEL_SCALAR_GETTER

std::optional<std::string> Tessel::getStringForKey(const std::string& key,
                                                   std::optional<std::string> defaultValue,
                                                   bool* hasValue) {
    return getObjectOrDefault(m_tessel, key, tessel::ObjectClass::String, std::move(defaultValue),
                              hasValue);
}

std::optional<tessel::Date> Tessel::getDateForKey(const std::string& key,
                                                  std::optional<tessel::Date> defaultValue,
                                                  bool* hasValue) {
    return getObjectOrDefault(m_tessel, key, tessel::ObjectClass::Date, defaultValue, hasValue);
}

std::optional<tessel::Bytes> Tessel::getDataForKey(const std::string& key,
                                                   std::optional<tessel::Bytes> defaultValue,
                                                   bool* hasValue) {
    return getObjectOrDefault(m_tessel, key, tessel::ObjectClass::Data, std::move(defaultValue),
                              hasValue);
}

size_t Tessel::getValueSizeForKey(const std::string& key, bool actualSize) {
    if (m_tessel == nullptr || key.empty()) {
        return 0;
    }
    return m_tessel->getValueSize(key, actualSize);
}

int32_t Tessel::writeValueForKey(const std::string& key, tessel::Bytes& buffer) {
    if (m_tessel == nullptr || key.empty()) {
        return -1;
    }
    return m_tessel->writeValueToBuffer(key, buffer.data(), static_cast<int32_t>(buffer.size()));
}

// ---- keys and maintenance ----

bool Tessel::containsKey(const std::string& key) {
    return m_tessel != nullptr && m_tessel->containsKey(key);
}

size_t Tessel::count() { return m_tessel ? m_tessel->count(false) : 0; }

size_t Tessel::countNonExpiredKeys() { return m_tessel ? m_tessel->count(true) : 0; }

size_t Tessel::totalSize() { return m_tessel ? m_tessel->totalSize() : 0; }

size_t Tessel::actualSize() { return m_tessel ? m_tessel->actualSize() : 0; }

std::vector<std::string> Tessel::allKeys() {
    return m_tessel ? m_tessel->allKeys(false) : std::vector<std::string>();
}

std::vector<std::string> Tessel::allNonExpiredKeys() {
    return m_tessel ? m_tessel->allKeys(true) : std::vector<std::string>();
}

void Tessel::enumerateKeys(const std::function<void(const std::string& key, bool* stop)>& block) {
    if (m_tessel == nullptr || !block) {
        return;
    }
    m_tessel->enumerateKeys([&block](const std::string& key, bool& stop) { block(key, &stop); });
}

void Tessel::removeValueForKey(const std::string& key) {
    if (m_tessel != nullptr) {
        m_tessel->removeValueForKey(key);
    }
}

void Tessel::removeValuesForKeys(const std::vector<std::string>& keys) {
    if (m_tessel != nullptr) {
        m_tessel->removeValuesForKeys(keys);
    }
}

void Tessel::clearAll() {
    if (m_tessel != nullptr) {
        m_tessel->clearAll(false);
    }
}

void Tessel::clearAllWithKeepingSpace() {
    if (m_tessel != nullptr) {
        m_tessel->clearAll(true);
    }
}

void Tessel::clearMemoryCache() {
    if (m_tessel != nullptr) {
        m_tessel->clearMemoryCache(false);
    }
}

void Tessel::trim() {
    if (m_tessel != nullptr) {
        m_tessel->trim();
    }
}

void Tessel::sync() {
    if (m_tessel != nullptr) {
        m_tessel->sync(tessel::MMAP_SYNC);
    }
}

void Tessel::async() {
    if (m_tessel != nullptr) {
        m_tessel->sync(tessel::MMAP_ASYNC);
    }
}

void Tessel::close() {
    auto& registry = TesselRegistry::shared();
    ScopedLock<ThreadLock> guard(&registry.lock);
    TesselInfo("closing %s", m_mmapID.c_str());
    auto found = registry.instances.find(m_mmapKey);
    if (found == registry.instances.end() || found->second.get() != this) {
        return;
    }
    std::shared_ptr<Tessel> self = std::move(found->second);
    registry.instances.erase(found);
    // One reference is `self`, one the caller's.
    if (self.use_count() > 2) {
        TesselWarning("There's still reference on this kv: %s", m_mmapID.c_str());
    }
}

size_t Tessel::importFrom(const std::shared_ptr<Tessel>& src) {
    if (m_tessel == nullptr || !src || src->m_tessel == nullptr) {
        return 0;
    }
    return m_tessel->importFrom(src->m_tessel);
}

std::optional<tessel::Bytes> Tessel::cryptKey() {
    if (m_tessel == nullptr) {
        return std::nullopt;
    }
    const std::string key = m_tessel->cryptKey();
    if (key.empty()) {
        return std::nullopt;
    }
    return tessel::Bytes(key.begin(), key.end());
}

bool Tessel::reKey(const tessel::Bytes& newKey) {
    return m_tessel != nullptr && m_tessel->reKey(toKey(newKey));
}

void Tessel::checkReSetCryptKey(const tessel::Bytes& cryptKey) {
    if (m_tessel == nullptr) {
        return;
    }
    const std::string key = toKey(cryptKey);
    m_tessel->checkReSetCryptKey(key.empty() ? nullptr : &key);
}

bool Tessel::enableAutoKeyExpire(uint32_t expiredInSeconds) {
    if (m_tessel == nullptr) {
        return false;
    }
    if (m_tessel->isCompareBeforeSetEnabled() && !m_tessel->isExpirationEnabled() &&
        m_tessel->cryptKey().empty()) {
        TesselWarning("enableCompareBeforeSet will be invalid when Expiration is on");
    }
    return m_tessel->enableAutoKeyExpire(expiredInSeconds);
}

bool Tessel::disableAutoKeyExpire() {
    return m_tessel != nullptr && m_tessel->disableAutoKeyExpire();
}

bool Tessel::enableCompareBeforeSet() {
    if (m_tessel == nullptr) {
        return false;
    }
    if (m_tessel->isExpirationEnabled()) {
        TesselWarning("enableCompareBeforeSet is invalid when Expiration is on");
        return false;
    }
    if (!m_tessel->cryptKey().empty()) {
        TesselWarning("enableCompareBeforeSet is invalid when key encryption is on");
        return false;
    }
    return m_tessel->enableCompareBeforeSet();
}

bool Tessel::disableCompareBeforeSet() {
    return m_tessel != nullptr && m_tessel->disableCompareBeforeSet();
}

void Tessel::checkContentChanged() {
    if (m_tessel != nullptr) {
        m_tessel->checkContentChanged();
    }
}

bool Tessel::isMultiProcess() { return m_tessel != nullptr && m_tessel->isMultiProcess(); }

bool Tessel::isReadOnly() { return m_tessel != nullptr && m_tessel->isReadOnly(); }
