#define TESSEL_LOG_SOURCE "Tessel"

#include "tessel/NameSpace.h"

#include <mutex>
#include <unordered_map>

#include "TesselLibrary.h"
#include "tessel/FileUtil.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

// Values are never erased, so the references that name spaces hold stay valid.
std::unordered_map<std::string, std::string>& rootMap() {
    static auto* map = new std::unordered_map<std::string, std::string>();
    return *map;
}

std::mutex& rootMapLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

}  // namespace

NameSpace Tessel::nameSpace(const std::string& rootPath) {
    setUpLibraryOnce();
    std::lock_guard<std::mutex> guard(rootMapLock());
    auto& map = rootMap();
    auto found = map.find(rootPath);
    if (found == map.end()) {
        std::string absolute = absolutePath(rootPath);
        if (absolute.size() > 1 && absolute.back() == '/') {
            absolute.pop_back();
        }
        found = map.emplace(rootPath, std::move(absolute)).first;
    }
    return NameSpace(found->second);
}

NameSpace Tessel::defaultNameSpace() {
    if (getRootDir().empty()) {
        TesselWarning("Tessel has not been initialized, there's no default NameSpace.");
        static const std::string emptyRoot;
        return NameSpace(emptyRoot);
    }
    return NameSpace(realRootDir());
}

Tessel* NameSpace::tesselWithID(const std::string& mmapID, int mode, std::string* cryptKey,
                                size_t expectedCapacity) {
    return Tessel::tesselWithID(mmapID, static_cast<TesselMode>(mode), cryptKey, m_rootDir,
                                expectedCapacity);
}

bool NameSpace::backupOneToDirectory(const std::string& mmapID, const std::string& dstDir) {
    return Tessel::backupOneToDirectory(mmapID, dstDir, m_rootDir);
}

bool NameSpace::restoreOneFromDirectory(const std::string& mmapID, const std::string& srcDir) {
    return Tessel::restoreOneFromDirectory(mmapID, srcDir, m_rootDir);
}

size_t NameSpace::backupAllToDirectory(const std::string& dstDir) {
    return Tessel::backupAllToDirectory(dstDir, m_rootDir);
}

size_t NameSpace::restoreAllFromDirectory(const std::string& srcDir) {
    return Tessel::restoreAllFromDirectory(srcDir, m_rootDir);
}

bool NameSpace::isFileValid(const std::string& mmapID) {
    return Tessel::isFileValid(mmapID, m_rootDir);
}

bool NameSpace::removeStorage(const std::string& mmapID) {
    return Tessel::removeStorage(mmapID, m_rootDir);
}

bool NameSpace::checkExist(const std::string& mmapID) {
    return Tessel::checkExist(mmapID, m_rootDir);
}

}  // namespace tessel
