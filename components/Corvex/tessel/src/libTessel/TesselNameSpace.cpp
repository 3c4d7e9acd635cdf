#include "tessel/libTessel/TesselNameSpace.h"

#include <utility>

#include "tessel/libTessel/Tessel.h"

TesselNameSpace::TesselNameSpace(std::string rootPath) : _rootPath(std::move(rootPath)) {}

std::shared_ptr<Tessel> TesselNameSpace::tesselWithID(const std::string& mmapID) {
    return Tessel::doGetWithID(mmapID, {}, _rootPath, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> TesselNameSpace::tesselWithID(const std::string& mmapID,
                                                      const tessel::Bytes& cryptKey) {
    return Tessel::doGetWithID(mmapID, cryptKey, _rootPath, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> TesselNameSpace::tesselWithID(const std::string& mmapID, TesselMode mode) {
    return Tessel::doGetWithID(mmapID, {}, _rootPath, mode, 0);
}

std::shared_ptr<Tessel> TesselNameSpace::tesselWithID(const std::string& mmapID,
                                                      const tessel::Bytes& cryptKey,
                                                      TesselMode mode) {
    return Tessel::doGetWithID(mmapID, cryptKey, _rootPath, mode, 0);
}

std::shared_ptr<Tessel> TesselNameSpace::tesselWithID(const std::string& mmapID,
                                                      size_t expectedCapacity) {
    return Tessel::doGetWithID(mmapID, {}, _rootPath, TesselSingleProcess, expectedCapacity);
}

std::shared_ptr<Tessel> TesselNameSpace::tesselWithID(const std::string& mmapID,
                                                      const tessel::Bytes& cryptKey,
                                                      size_t expectedCapacity) {
    return Tessel::doGetWithID(mmapID, cryptKey, _rootPath, TesselSingleProcess, expectedCapacity);
}

bool TesselNameSpace::backupOneTessel(const std::string& mmapID, const std::string& dstDir) {
    return Tessel::backupOneTessel(mmapID, _rootPath, dstDir);
}

bool TesselNameSpace::restoreOneTessel(const std::string& mmapID, const std::string& srcDir) {
    return Tessel::restoreOneTessel(mmapID, _rootPath, srcDir);
}

size_t TesselNameSpace::backupAllToDirectory(const std::string& dstDir) {
    return Tessel::backupAll(_rootPath, dstDir);
}

size_t TesselNameSpace::restoreAllFromDirectory(const std::string& srcDir) {
    return Tessel::restoreAll(_rootPath, srcDir);
}

bool TesselNameSpace::isFileValid(const std::string& mmapID) {
    return Tessel::isFileValid(mmapID, _rootPath);
}

bool TesselNameSpace::removeStorage(const std::string& mmapID) {
    return Tessel::removeStorage(mmapID, _rootPath);
}

bool TesselNameSpace::checkExist(const std::string& mmapID) {
    return Tessel::checkExist(mmapID, _rootPath);
}
