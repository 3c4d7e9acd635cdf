#pragma once
// One root directory other than the default one, with the library's per-root operations.
//
//   auto ns = tessel::Tessel::nameSpace("/data/stores");
//   tessel::Tessel* kv = ns.tesselWithID("settings");
//   ns.backupAllToDirectory("/data/backup");

#include <cstddef>
#include <string>

#include "tessel/TesselPredef.h"

namespace tessel {

class Tessel;

class NameSpace {
  public:
    // rootDir must outlive the name space (the library keeps every root for the process).
    explicit NameSpace(const std::string& rootDir) : m_rootDir(&rootDir) {}

    const std::string& getRootDir() const { return *m_rootDir; }

    Tessel* tesselWithID(const std::string& mmapID, int mode = TesselSingleProcess,
                         std::string* cryptKey = nullptr, size_t expectedCapacity = 0);

    bool backupOneToDirectory(const std::string& mmapID, const std::string& dstDir);
    bool restoreOneFromDirectory(const std::string& mmapID, const std::string& srcDir);
    size_t backupAllToDirectory(const std::string& dstDir);
    size_t restoreAllFromDirectory(const std::string& srcDir);

    bool isFileValid(const std::string& mmapID);
    bool removeStorage(const std::string& mmapID);
    bool checkExist(const std::string& mmapID);

  private:
    friend class Tessel;

    // One store's two files; `kv` is its open instance in this process, or nullptr.
    static bool backupOneFile(Tessel* kv, const std::string& key, const std::string& srcPath,
                              const std::string& dstPath);
    static bool restoreOneFile(Tessel* kv, const std::string& key, const std::string& srcPath,
                               const std::string& dstPath);
    // Every data file of srcDir with its ".crc" companion; answers how many were copied.
    static size_t copyDirectory(const std::string& srcDir, const std::string& dstDir, bool restore,
                                bool matchByKey);
    // A root's stores and those of its "specialCharacter" folder.
    static size_t copyRoot(const std::string& srcRoot, const std::string& dstRoot, bool restore);
    // Backs one store up from, or restores it into, its root (nullptr: the real root) under the
    // registry lock; `otherDir` is the backup folder.
    static bool copyOneStore(const std::string& mmapID, const std::string* storeRoot,
                             const std::string& otherDir, bool restore);
    // The same for every store of the root; answers how many were copied.
    static size_t copyAllStores(const std::string* storeRoot, const std::string& otherDir,
                                bool restore);
    static Tessel* findOpenInstanceByPath(const std::string& dataPath);

    const std::string* m_rootDir;
};

}  // namespace tessel
