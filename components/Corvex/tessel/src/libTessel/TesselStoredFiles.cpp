#define TESSEL_LOG_SOURCE "Tessel"

#include "TesselRegistry.h"
#include "tessel/ScopedLock.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"
#include "tessel/libTessel/Tessel.h"

using tessel::ScopedLock;
using tessel::ThreadLock;

namespace {

// The root of the "mode" forms: none for a single-process store, else the group path.
std::string rootForMode(TesselMode mode) {
    if ((mode & TesselSingleProcess) != 0) {
        return {};
    }
    return TesselRegistry::shared().groupPath.value_or(std::string());
}

// The group path; without one, logs `complaint` and answers no root (the base path).
std::string groupRootOrComplain(const std::string& complaint) {
    auto group = Tessel::tesselGroupPath();
    if (!group) {
        TesselError("%s", complaint.c_str());
        return {};
    }
    return std::move(*group);
}

}  // namespace

bool Tessel::isFileValid(const std::string& mmapID, const std::string& rootPath) {
    return !mmapID.empty() && tessel::Tessel::isFileValid(mmapID, nonEmpty(rootPath));
}

bool Tessel::checkExist(const std::string& mmapID, const std::string& rootPath) {
    return !mmapID.empty() && tessel::Tessel::checkExist(mmapID, nonEmpty(rootPath));
}

bool Tessel::checkExist(const std::string& mmapID, TesselMode mode) {
    return checkExist(mmapID, rootForMode(mode));
}

bool Tessel::removeStorage(const std::string& mmapID, const std::string& rootPath) {
    auto& registry = TesselRegistry::shared();
    ScopedLock<ThreadLock> guard(&registry.lock);
    const std::string key = mmapKeyWithMMapID(mmapID, rootPath);
    auto found = registry.instances.find(key);
    if (found != registry.instances.end()) {
        std::shared_ptr<Tessel> kv = std::move(found->second);
        registry.instances.erase(found);
        if (kv.use_count() > 1) {
            TesselWarning("There's still reference on this kv: %s", kv->mmapID().c_str());
        }
    }
    // Whoever still holds an object of this store keeps an object without a store: the core
    // instance closes with the files.
    registry.cutOffUsersOf(key);
    if (mmapID.empty()) {
        return false;
    }
    return tessel::Tessel::removeStorage(mmapID, nonEmpty(rootPath));
}

bool Tessel::removeStorage(const std::string& mmapID, TesselMode mode) {
    return removeStorage(mmapID, rootForMode(mode));
}

bool Tessel::backupOneTessel(const std::string& mmapID, const std::string& rootPath,
                             const std::string& dstDir) {
    return tessel::Tessel::backupOneToDirectory(mmapID, dstDir, nonEmpty(rootPath));
}

bool Tessel::restoreOneTessel(const std::string& mmapID, const std::string& rootPath,
                              const std::string& srcDir) {
    return tessel::Tessel::restoreOneFromDirectory(mmapID, srcDir, nonEmpty(rootPath));
}

size_t Tessel::backupAll(const std::string& rootPath, const std::string& dstDir) {
    return tessel::Tessel::backupAllToDirectory(dstDir, nonEmpty(rootPath));
}

size_t Tessel::restoreAll(const std::string& rootPath, const std::string& srcDir) {
    return tessel::Tessel::restoreAllFromDirectory(srcDir, nonEmpty(rootPath));
}

bool Tessel::backupMultiProcessTessel(const std::string& mmapID, const std::string& dstDir) {
    return backupOneTessel(mmapID,
                           groupRootOrComplain("Backup a multi-process Tessel [" + mmapID +
                                               "] without setting groupDir makes no sense"),
                           dstDir);
}

bool Tessel::restoreMultiProcessTessel(const std::string& mmapID, const std::string& srcDir) {
    return restoreOneTessel(mmapID,
                            groupRootOrComplain("Restore a multi-process Tessel [" + mmapID +
                                                "] without setting groupDir makes no sense"),
                            srcDir);
}

size_t Tessel::backupAllMultiProcessToDirectory(const std::string& dstDir) {
    return backupAll(
        groupRootOrComplain("Backup multi-process Tessel without setting groupDir makes no sense."),
        dstDir);
}

size_t Tessel::restoreAllMultiProcessFromDirectory(const std::string& srcDir) {
    return restoreAll(groupRootOrComplain(
                          "Restore multi-process Tessel without setting groupDir makes no sense."),
                      srcDir);
}
