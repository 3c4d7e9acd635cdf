#include "kv/tessel_store.h"

#include "tessel/Tessel.h"

namespace qan::bench::kv {

namespace {

constexpr const char* kStoreID = "bench";

}  // namespace

void TesselStore::initializeLibrary(const std::string& rootDir) {
    tessel::Tessel::initializeTessel(rootDir, TesselLogWarning);
}

bool TesselStore::fail(const char* what) {
    error_ = std::string("Tessel ") + what + " failed in " + root_;
    return false;
}

bool TesselStore::open(const std::string& dir, const OpenOptions& options) {
    root_ = dir;
    const TesselMode mode =
        options.multiProcess || options.follower ? TesselMultiProcess : TesselSingleProcess;
    kv_ = tessel::Tessel::tesselWithID(kStoreID, mode, nullptr, &root_);
    return kv_ != nullptr || fail("open");
}

bool TesselStore::put(std::string_view key, int32_t value) {
    return kv_->set(value, key) || fail("set");
}

bool TesselStore::put(std::string_view key, std::string_view value) {
    return kv_->set(value, key) || fail("set");
}

bool TesselStore::get(std::string_view key, int32_t& value) {
    bool found = false;
    value = kv_->getInt32(key, 0, &found);
    return found;
}

bool TesselStore::get(std::string_view key, std::string& value) {
    return kv_->getString(key, value);
}

void TesselStore::close() {
    if (kv_ != nullptr) {
        kv_->close();
        kv_ = nullptr;
    }
}

}  // namespace qan::bench::kv
