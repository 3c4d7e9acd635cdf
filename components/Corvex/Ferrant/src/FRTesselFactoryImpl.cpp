#include "Ferrant/FRTesselFactoryImpl.h"

#include <filesystem>
#include <system_error>

#include "qan/paths/paths.h"
#include "tessel/Tessel.h"
#include "tessel/libTessel/Tessel.h"

namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

class TesselKVStorage final : public TalonKVStorage {
  public:
    explicit TesselKVStorage(std::shared_ptr<Tessel> store) : store_(std::move(store)) {}

    bool setString(const std::string& value, const std::string& key) override {
        return store_->setString(value, key);
    }
    std::optional<std::string> stringForKey(const std::string& key) override {
        return store_->getStringForKey(key);
    }
    void removeValueForKey(const std::string& key) override { store_->removeValueForKey(key); }
    std::vector<std::string> allKeys() override { return store_->allKeys(); }
    void clearAll() override { store_->removeValuesForKeys(store_->allKeys()); }

  private:
    std::shared_ptr<Tessel> store_;
};

}  // namespace

const std::shared_ptr<FRTesselFactoryImpl>& FRTesselFactoryImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<FRTesselFactoryImpl>(std::make_shared<FRTesselFactoryImpl>());
    return *instance;
}

void FRTesselFactoryImpl::setRootPath(const std::string& rootPath) {
    std::lock_guard lock(mutex_);
    rootPath_ = rootPath;
}

std::string FRTesselFactoryImpl::rootPath() const {
    std::lock_guard lock(mutex_);
    if (!rootPath_.empty()) {
        return rootPath_;
    }
    return (qan::paths::applicationSupport("com.velmora.qanmac") / "ferrant").string();
}

std::shared_ptr<TalonKVStorage> FRTesselFactoryImpl::storageWithId(const std::string& storageId) {
    if (!isPlainName(storageId)) {
        return nullptr;
    }
    const std::string root = rootPath();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) {
        return nullptr;
    }
    // The library opens nothing before it is initialised. A program that set up its own
    // stores first keeps its root; otherwise ours becomes the library's root.
    if (tessel::Tessel::getRootDir().empty()) {
        Tessel::initializeTessel(root);
    }
    auto store = Tessel::tesselWithID(storageId, root);
    if (!store) {
        return nullptr;
    }
    return std::make_shared<TesselKVStorage>(std::move(store));
}
