#include "TesselPublicStore.h"

#include "QANMacTessel/QANMacTessel.h"

namespace servalo {

bool TesselPublicStore::getBool(const std::string& key, bool defaultValue) {
    return QANMacTessel::publicTessel().getBoolForKey(key, defaultValue);
}

int32_t TesselPublicStore::getInt32(const std::string& key, int32_t defaultValue) {
    return QANMacTessel::publicTessel().getInt32ForKey(key, defaultValue);
}

std::optional<std::string> TesselPublicStore::getString(const std::string& key) {
    return QANMacTessel::publicTessel().getStringForKey(key);
}

void TesselPublicStore::setBool(const std::string& key, bool value) {
    QANMacTessel::publicTessel().setBool(value, key);
}

void TesselPublicStore::setInt32(const std::string& key, int32_t value) {
    QANMacTessel::publicTessel().setInt32(value, key);
}

void TesselPublicStore::setString(const std::string& key, const std::string& value) {
    QANMacTessel::publicTessel().setString(value, key);
}

}  // namespace servalo
