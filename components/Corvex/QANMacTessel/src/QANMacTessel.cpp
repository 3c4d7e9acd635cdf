#include "QANMacTessel/QANMacTessel.h"

#include <exception>
#include <utility>

#include "SystemLog.h"
#include "tessel/libTessel/Tessel.h"

namespace {

using Key = QANMacTessel::Key;

bool usable(const Key& key) { return key.has_value() && !key->empty(); }

template <class Store, class Write>
bool setWith(const Store& store, const Key& key, Write write) {
    if (!store || !usable(key)) {
        return false;
    }
    return write(*store, *key);
}

// Without a store the caller's default is the answer: it is what the caller asked to get for
// "nothing stored".
template <class Store, class T, class Read>
T getWith(const Store& store, const Key& key, T defaultValue, Read read) {
    if (!store || !usable(key)) {
        return defaultValue;
    }
    return read(*store, *key, std::move(defaultValue));
}

}  // namespace

QANMacTessel::QANMacTessel(std::shared_ptr<::Tessel> tessel) : tessel_(std::move(tessel)) {
    if (!tessel_) {
        qanmac_tessel::systemLog("[QANMacTessel] Tessel instance is nil!");
    }
}

bool QANMacTessel::setObject(const std::optional<tessel::Object>& object, const Key& key) {
    return setWith(tessel_, key,
                   [&](::Tessel& s, const std::string& k) { return s.setObject(object, k); });
}

std::optional<tessel::Object> QANMacTessel::getObjectOfClass(tessel::ObjectClass cls,
                                                             const Key& key) {
    if (!tessel_ || !usable(key)) {
        return std::nullopt;
    }
    std::string failure;
    try {
        return tessel_->getObjectOfClass(cls, *key);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    qanmac_tessel::systemLog("[QANMacTessel] CRITICAL: Failed to unarchive object for key '" +
                             *key + "'. Data is corrupted. Exception: " + failure);
    tessel_->removeValueForKey(*key);
    qanmac_tessel::systemLog("[QANMacTessel] Removed corrupted data for key: '" + *key + "'");
    return std::nullopt;
}

void QANMacTessel::removeValueForKey(const Key& key) {
    if (tessel_ && key) {
        tessel_->removeValueForKey(*key);
    }
}

// Each value type: its setter and its getter, forwarding to the store's members of the same name.
#define QANMAC_TESSEL_TYPED_ACCESS(Name, ValueParam, Result)                                      \
    bool QANMacTessel::set##Name(ValueParam value, const Key& key) {                              \
        return setWith(tessel_, key,                                                              \
                       [&](::Tessel& s, const std::string& k) { return s.set##Name(value, k); }); \
    }                                                                                             \
    Result QANMacTessel::get##Name##ForKey(const Key& key, Result defaultValue) {                 \
        return getWith(tessel_, key, std::move(defaultValue),                                     \
                       [](::Tessel& s, const std::string& k, Result d) {                          \
                           return s.get##Name##ForKey(k, std::move(d));                           \
                       });                                                                        \
    }

QANMAC_TESSEL_TYPED_ACCESS(Bool, bool, bool)
QANMAC_TESSEL_TYPED_ACCESS(Int32, int32_t, int32_t)
QANMAC_TESSEL_TYPED_ACCESS(UInt32, uint32_t, uint32_t)
QANMAC_TESSEL_TYPED_ACCESS(Int64, int64_t, int64_t)
QANMAC_TESSEL_TYPED_ACCESS(UInt64, uint64_t, uint64_t)
QANMAC_TESSEL_TYPED_ACCESS(Float, float, float)
QANMAC_TESSEL_TYPED_ACCESS(Double, double, double)
QANMAC_TESSEL_TYPED_ACCESS(String, const std::string&, std::optional<std::string>)
QANMAC_TESSEL_TYPED_ACCESS(Date, tessel::Date, std::optional<tessel::Date>)
QANMAC_TESSEL_TYPED_ACCESS(Data, const tessel::Bytes&, std::optional<tessel::Bytes>)

#undef QANMAC_TESSEL_TYPED_ACCESS
