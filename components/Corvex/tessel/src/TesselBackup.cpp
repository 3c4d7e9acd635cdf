#define TESSEL_LOG_SOURCE "Tessel"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "RewriteJournal.h"
#include "TesselLibrary.h"
#include "tessel/File.h"
#include "tessel/FileLock.h"
#include "tessel/FileUtil.h"
#include "tessel/MemoryFile.h"
#include "tessel/NameSpace.h"
#include "tessel/StorePath.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"
#include "tessel/TesselMetaInfo.h"
#include "tessel/ThreadLock.h"

namespace tessel {
namespace {

const std::string& rootOrReal(const std::string* root) { return root ? *root : realRootDir(); }

std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& path, std::string_view suffix) {
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The journal of a rewrite left unfinished goes with the store's files, so that the copy repairs
// itself when loaded; and a journal at the target that belongs to other content goes away.
bool carryJournal(const std::string& srcPath, const std::string& dstPath) {
    const std::string srcJournal = journalPathWithPath(srcPath);
    const std::string dstJournal = journalPathWithPath(dstPath);
    if (!isFileExist(srcJournal)) {
        removeRewriteJournal(dstJournal);
        return true;
    }
    return copyFile(srcJournal, dstJournal);
}

}  // namespace

Tessel* NameSpace::findOpenInstanceByPath(const std::string& dataPath) {
    auto* registry = instanceRegistry();
    if (registry == nullptr) {
        return nullptr;
    }
    for (auto& [key, kv] : *registry) {
        if (kv->m_path == dataPath) {
            return kv;
        }
    }
    return nullptr;
}

bool NameSpace::backupOneFile(Tessel* kv, const std::string& key, const std::string& srcPath,
                              const std::string& dstPath) {
    const std::string dstCRCPath = crcPathWithPath(dstPath);
    bool ret = false;
    if (kv != nullptr) {
        TesselInfo("backup one cached tessel[%s] from [%s] to [%s]", key.c_str(), srcPath.c_str(),
                   dstPath.c_str());
        kv->shared_lock();
        kv->sync(MMAP_SYNC);
        ret = copyFile(kv->m_path, dstPath) && copyFile(kv->m_crcPath, dstCRCPath) &&
              carryJournal(kv->m_path, dstPath);
        kv->shared_unlock();
        TesselInfo("finish backup one tessel[%s], ret: %d", key.c_str(), ret);
        return ret;
    }
    // Writers of other processes hold the meta file's lock while they write, so the copy takes
    // that lock too and never sees a half-written store.
    File metaFile(crcPathWithPath(srcPath), OpenFlag::ReadOnly);
    if (!metaFile.isFileValid() || !isFileExist(srcPath)) {
        return false;
    }
    TesselInfo("backup one tessel[%s] from [%s] to [%s]", key.c_str(), srcPath.c_str(),
               dstPath.c_str());
    FileLock fileLock(metaFile.getFd());
    fileLock.lock(SharedLockType);
    ret = copyFile(srcPath, dstPath) && copyFile(metaFile.getPath(), dstCRCPath) &&
          carryJournal(srcPath, dstPath);
    fileLock.unlock(SharedLockType);
    TesselInfo("finish backup one tessel[%s]", key.c_str());
    return ret;
}

bool NameSpace::restoreOneFile(Tessel* kv, const std::string& key, const std::string& srcPath,
                               const std::string& dstPath) {
    const std::string srcCRCPath = crcPathWithPath(srcPath);
    // Checked before anything is written, so that a bad source leaves the store as it was.
    const TesselBuffer srcMeta = readWholeFile(srcCRCPath);
    if (srcMeta.length() < TesselMetaInfo::kRecordSize || !isFileExist(srcPath)) {
        TesselError("restore source [%s] has no data file or no valid meta file", srcPath.c_str());
        return false;
    }
    bool ret = false;
    if (kv != nullptr) {
        TesselInfo("restore one cached tessel[%s] from [%s] to [%s]", key.c_str(), srcPath.c_str(),
                   dstPath.c_str());
        kv->lock_thread();
        kv->lock();
        kv->sync(MMAP_SYNC);
        ret = carryJournal(srcPath, kv->m_path) && copyFileContent(srcPath, kv->m_file->getFd());
        kv->m_file->cleanMayflyFD();
        if (ret) {
            void* meta = kv->m_metaFile->getMemory();
            ret = meta != nullptr && kv->m_metaFile->getFileSize() >= TesselMetaInfo::kRecordSize;
            if (ret) {
                std::memcpy(meta, srcMeta.getPtr(), TesselMetaInfo::kRecordSize);
            }
        }
        kv->clearMemoryCache(false);
        kv->loadFromFile();
        if (kv->isMultiProcess()) {
            kv->notifyContentChanged();
        }
        kv->unlock();
        kv->unlock_thread();
        TesselInfo("finish restore one tessel[%s], ret: %d", key.c_str(), ret);
        return ret;
    }
    File metaFile(crcPathWithPath(dstPath), OpenFlag::ReadWrite | OpenFlag::Create);
    if (!metaFile.isFileValid()) {
        return false;
    }
    TesselInfo("restore one tessel[%s] from [%s] to [%s]", key.c_str(), srcPath.c_str(),
               dstPath.c_str());
    FileLock fileLock(metaFile.getFd());
    fileLock.lock(ExclusiveLockType);
    ret = carryJournal(srcPath, dstPath) && copyFileContent(srcPath, dstPath) &&
          copyFileContent(srcCRCPath, metaFile.getFd());
    fileLock.unlock(ExclusiveLockType);
    TesselInfo("finish restore one tessel[%s]", key.c_str());
    return ret;
}

size_t NameSpace::copyDirectory(const std::string& srcDir, const std::string& dstDir, bool restore,
                                bool matchByKey) {
    std::vector<std::string> dataFiles;
    std::vector<std::string> crcFiles;
    walkInDir(srcDir, WalkFile, [&](const std::string& path, WalkType) {
        if (endsWith(path, kJournalSuffix)) {
            return;  // travels with its store's files
        }
        (endsWith(path, kCRCSuffix) ? crcFiles : dataFiles).push_back(path);
    });
    if (dataFiles.empty()) {
        return 0;
    }
    mkPath(dstDir);
    size_t count = 0;
    for (const auto& srcPath : dataFiles) {
        const std::string srcCRCPath = crcPathWithPath(srcPath);
        if (std::find(crcFiles.begin(), crcFiles.end(), srcCRCPath) == crcFiles.end()) {
            TesselWarning("crc not exist [%s]", srcCRCPath.c_str());
            continue;
        }
        const std::string name = fileName(srcPath);
        const std::string dstPath = dstDir + "/" + name;
        const std::string& instanceDir = restore ? dstDir : srcDir;
        const std::string key = mmapedKVKey(name, instanceDir);
        Tessel* kv = matchByKey ? findOpenInstance(key)
                                : findOpenInstanceByPath(absolutePath(restore ? dstPath : srcPath));
        const bool ok = restore ? restoreOneFile(kv, key, srcPath, dstPath)
                                : backupOneFile(kv, key, srcPath, dstPath);
        count += ok ? 1 : 0;
    }
    return count;
}

size_t NameSpace::copyRoot(const std::string& srcRoot, const std::string& dstRoot, bool restore) {
    // Backups find the open stores of the top level by identifier; names in the
    // "specialCharacter" folder are MD5 digests, and restores go by the destination path.
    size_t count = copyDirectory(srcRoot, dstRoot, restore, !restore);
    const std::string special = srcRoot + "/" + kSpecialCharacterDirectoryName;
    if (isFileExist(special)) {
        count +=
            copyDirectory(special, dstRoot + "/" + kSpecialCharacterDirectoryName, restore, false);
    }
    return count;
}

bool NameSpace::copyOneStore(const std::string& mmapID, const std::string* storeRoot,
                             const std::string& otherDir, bool restore) {
    if (registryLock() == nullptr || mmapID.empty()) {
        return false;
    }
    const std::string& root = rootOrReal(storeRoot);
    if (root.empty() || otherDir.empty()) {
        return false;
    }
    if (root == otherDir) {
        return true;
    }
    mkPath(restore ? root : otherDir);
    const std::string otherPath = mappedKVPathWithID(mmapID, otherDir);
    const std::string rootArg = argOrEmpty(storeRoot);
    const std::string key = mmapedKVKey(mmapID, rootArg);
    const std::string storePath = mappedKVPathWithID(mmapID, rootArg);

    std::lock_guard<ThreadLock> guard(*registryLock());
    Tessel* kv = findOpenInstance(key);
    return restore ? restoreOneFile(kv, key, otherPath, storePath)
                   : backupOneFile(kv, key, storePath, otherPath);
}

size_t NameSpace::copyAllStores(const std::string* storeRoot, const std::string& otherDir,
                                bool restore) {
    if (registryLock() == nullptr) {
        return 0;
    }
    const std::string root = rootOrReal(storeRoot);
    if (root.empty() || otherDir.empty()) {
        return 0;
    }
    if (root == otherDir) {
        return 1;
    }
    std::lock_guard<ThreadLock> guard(*registryLock());
    return restore ? copyRoot(otherDir, root, true) : copyRoot(root, otherDir, false);
}

bool Tessel::backupOneToDirectory(const std::string& mmapID, const std::string& dstDir,
                                  const std::string* srcDir) {
    return NameSpace::copyOneStore(mmapID, srcDir, dstDir, false);
}

bool Tessel::restoreOneFromDirectory(const std::string& mmapID, const std::string& srcDir,
                                     const std::string* dstDir) {
    return NameSpace::copyOneStore(mmapID, dstDir, srcDir, true);
}

size_t Tessel::backupAllToDirectory(const std::string& dstDir, const std::string* srcDir) {
    return NameSpace::copyAllStores(srcDir, dstDir, false);
}

size_t Tessel::restoreAllFromDirectory(const std::string& srcDir, const std::string* dstDir) {
    return NameSpace::copyAllStores(dstDir, srcDir, true);
}

}  // namespace tessel
