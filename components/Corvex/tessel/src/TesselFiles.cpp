#define TESSEL_LOG_SOURCE "Tessel"

#include <mutex>

#include "Crc32.h"
#include "RewriteJournal.h"
#include "TesselCore.h"
#include "TesselLibrary.h"
#include "tessel/File.h"
#include "tessel/FileLock.h"
#include "tessel/FileUtil.h"
#include "tessel/PBUtility.h"
#include "tessel/StorePath.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"
#include "tessel/ThreadLock.h"

namespace tessel {
namespace {

// The two paths of a store; a path whose file is missing comes back empty.
void getStorage(const std::string& mmapID, const std::string& rootPath, std::string& path,
                std::string& crcPath) {
    path = mappedKVPathWithID(mmapID, rootPath);
    crcPath = crcPathWithPath(path);
    if (!isFileExist(path)) {
        TesselInfo("file not exist %s", path.c_str());
        path.clear();
    }
    if (!isFileExist(crcPath)) {
        TesselInfo("crc file not exist %s", crcPath.c_str());
        crcPath.clear();
    }
}

// Runs `check` under the registry lock with the store's two paths (empty when missing).
template <typename Check>
bool withStorage(const std::string& mmapID, const std::string* rootPath, Check&& check) {
    if (registryLock() == nullptr || mmapID.empty()) {
        return false;
    }
    // Without a root the paths would land at the top of the file system.
    if (argOrEmpty(rootPath).empty() && realRootDir().empty()) {
        return false;
    }
    std::lock_guard<ThreadLock> guard(*registryLock());
    std::string path;
    std::string crcPath;
    getStorage(mmapID, argOrEmpty(rootPath), path, crcPath);
    return check(path, crcPath);
}

// The data file's header, not the meta record, gives the size the checksum covers.
bool isStorageValid(const std::string& path, const std::string& crcPath) {
    if (path.empty()) {
        return true;
    }
    if (crcPath.empty()) {
        return false;
    }
    const TesselBuffer meta = readWholeFile(crcPath);
    const uint32_t expectedCRC = meta.length() >= Fixed32Size ? loadFixed32(meta.getPtr()) : 0;

    const TesselBuffer data = readWholeFile(path);
    if (data.length() < Fixed32Size) {
        return expectedCRC == 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data.getPtr());
    const uint32_t actualSize = loadFixed32(bytes);
    if (actualSize > data.length() - Fixed32Size) {
        return false;
    }
    const uint32_t crc = crc32Update(0, bytes + Fixed32Size, actualSize);
    return crc == expectedCRC;
}

}  // namespace

bool Tessel::checkExist(const std::string& mmapID, const std::string* rootPath) {
    return withStorage(mmapID, rootPath, [](const std::string& path, const std::string& crcPath) {
        return !path.empty() && !crcPath.empty();
    });
}

bool Tessel::isFileValid(const std::string& mmapID, const std::string* rootPath) {
    return withStorage(mmapID, rootPath, isStorageValid);
}

bool Tessel::removeStorage(const std::string& mmapID, const std::string* rootPath) {
    return withStorage(mmapID, rootPath, [&](const std::string& path, const std::string& crcPath) {
        if (path.empty() && crcPath.empty()) {
            return false;
        }
        TesselInfo("remove storage [%s]", mmapID.c_str());
        if (crcPath.empty()) {
            deleteFile(path);
            return true;
        }
        File metaFile(crcPath, OpenFlag::ReadOnly);
        if (!metaFile.isFileValid()) {
            deleteFile(path);
            return true;
        }
        FileLock fileLock(metaFile.getFd());
        fileLock.lock(ExclusiveLockType);
        if (Tessel* kv = findOpenInstance(mmapedKVKey(mmapID, argOrEmpty(rootPath)))) {
            kv->close();
        }
        if (!path.empty()) {
            deleteFile(path);
        }
        deleteFile(crcPath);
        removeRewriteJournal(journalPathWithPath(mappedKVPathWithID(mmapID, argOrEmpty(rootPath))));
        fileLock.unlock(ExclusiveLockType);
        return true;
    });
}

}  // namespace tessel
