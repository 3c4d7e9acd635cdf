#pragma once
// A root directory other than the base path, with the per-root class operations of Tessel.
//
//   auto ns = Tessel::nameSpace("/data/stores");
//   std::shared_ptr<Tessel> kv = ns->tesselWithID("settings");
//   ns->backupAllToDirectory("/data/backup");

#include <cstddef>
#include <memory>
#include <string>

#include "tessel/TesselObject.h"
#include "tessel/TesselPredef.h"

class Tessel;

class TesselNameSpace {
  public:
    explicit TesselNameSpace(std::string rootPath);

    const std::string& rootPath() const { return _rootPath; }
    const std::string& strRootPath() const { return _rootPath; }

    std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID);
    std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, const tessel::Bytes& cryptKey);
    std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, TesselMode mode);
    std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, const tessel::Bytes& cryptKey,
                                         TesselMode mode);
    std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, size_t expectedCapacity);
    std::shared_ptr<Tessel> tesselWithID(const std::string& mmapID, const tessel::Bytes& cryptKey,
                                         size_t expectedCapacity);

    bool backupOneTessel(const std::string& mmapID, const std::string& dstDir);
    bool restoreOneTessel(const std::string& mmapID, const std::string& srcDir);
    size_t backupAllToDirectory(const std::string& dstDir);
    size_t restoreAllFromDirectory(const std::string& srcDir);
    bool isFileValid(const std::string& mmapID);
    bool removeStorage(const std::string& mmapID);
    bool checkExist(const std::string& mmapID);

  private:
    std::string _rootPath;
};
