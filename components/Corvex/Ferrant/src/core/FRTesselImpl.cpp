#include "Ferrant/core/FRTesselImpl.h"

#include <filesystem>
#include <system_error>

#include "qan/paths/paths.h"
#include "tessel/Tessel.h"
#include "tessel/libTessel/Tessel.h"

namespace ferrant {

namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

std::shared_ptr<FRTesselImpl> FRTesselImpl::createKVWithName(const std::string& name) {
    if (!isPlainName(name) || tessel::Tessel::getRootDir().empty()) {
        return nullptr;
    }
    auto store = Tessel::tesselWithID(name);
    return store ? std::make_shared<FRTesselImpl>(std::move(store)) : nullptr;
}

bool FRTesselImpl::containsKey(const std::string& key) { return tessel_->containsKey(key); }

std::vector<std::string> FRTesselImpl::allKeys() { return tessel_->allKeys(); }

bool FRTesselImpl::setData(const tessel::Bytes& data, const std::string& key) {
    return tessel_->setData(data, key);
}

std::optional<tessel::Bytes> FRTesselImpl::dataForKey(const std::string& key) {
    return tessel_->getDataForKey(key);
}

void FRTesselImpl::removeValueForKey(const std::string& key) { tessel_->removeValueForKey(key); }

void FRTesselImpl::removeValuesForKeys(const std::vector<std::string>& keys) {
    tessel_->removeValuesForKeys(keys);
}

bool FRTesselImpl::setString(const std::string& value, const std::string& key) {
    return tessel_->setString(value, key);
}

std::optional<std::string> FRTesselImpl::stringForKey(const std::string& key) {
    return tessel_->getStringForKey(key);
}

bool FRTesselImpl::setNumber(const FRStoredNumber& number, const std::string& key) {
    return std::visit([&](auto value) { return setObject(tessel::ArchivedValue(value), key); },
                      number);
}

std::optional<FRStoredNumber> FRTesselImpl::numberForKey(const std::string& key) {
    auto object = objectForKey(key);
    if (!object) return std::nullopt;
    if (const auto* i = std::get_if<int64_t>(&*object)) return FRStoredNumber(*i);
    if (const auto* d = std::get_if<double>(&*object)) return FRStoredNumber(*d);
    return std::nullopt;
}

bool FRTesselImpl::setBool(bool value, const std::string& key) {
    return tessel_->setBool(value, key);
}

bool FRTesselImpl::boolForKey(const std::string& key) { return tessel_->getBoolForKey(key); }

bool FRTesselImpl::setObject(const tessel::ArchivedValue& object, const std::string& key) {
    return tessel_->setObject(tessel::Object(object), key);
}

std::optional<tessel::ArchivedValue> FRTesselImpl::objectForKey(const std::string& key) {
    auto object = tessel_->getObjectOfClass(tessel::ObjectClass::Archived, key);
    if (!object) return std::nullopt;
    if (const auto* archived = std::get_if<tessel::ArchivedValue>(&*object)) return *archived;
    return std::nullopt;
}

void FRTesselImpl::clearAll() { tessel_->clearAll(); }

void FRTesselImpl::trim() { tessel_->trim(); }

void FRTesselImpl::clearMemoryCache() { tessel_->clearMemoryCache(); }

const std::shared_ptr<FRTesselFactoryImpl>& FRTesselFactoryImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<FRTesselFactoryImpl>(std::make_shared<FRTesselFactoryImpl>());
    return *instance;
}

std::shared_ptr<TalonKVStorageProtocol> FRTesselFactoryImpl::createKVStorageWithName(
    const std::string& name) {
    return FRTesselImpl::createKVWithName(name);
}

void FRTesselFactoryImpl::initializeKVStorage(const std::optional<std::string>& rootDir) {
    if (!tessel::Tessel::getRootDir().empty()) {
        return;  // the library keeps its first root
    }
    const std::string root = rootDir.value_or(
        (qan::paths::applicationSupport("com.velmora.qanmac") / "ferrant").string());
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    Tessel::initializeTessel(root);
}

}  // namespace ferrant
