#define TESSEL_LOG_SOURCE "Tessel"

#include <mutex>

#include "TesselRegistry.h"
#include "qan/paths/paths.h"
#include "tessel/MemoryFile.h"
#include "tessel/NameSpace.h"
#include "tessel/ScopedLock.h"
#include "tessel/StorePath.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"
#include "tessel/libTessel/Tessel.h"

using tessel::ScopedLock;
using tessel::ThreadLock;

// ---- initialisation ----

std::string Tessel::initializeTessel(const std::string& rootDir) {
    return initializeTessel(rootDir, TesselLogInfo, nullptr);
}

std::string Tessel::initializeTessel(const std::string& rootDir, TesselLogLevel logLevel) {
    return initializeTessel(rootDir, logLevel, nullptr);
}

std::string Tessel::initializeTessel(const std::string& rootDir, TesselLogLevel logLevel,
                                     std::shared_ptr<TesselHandler> handler) {
    auto& registry = TesselRegistry::shared();
    if (registry.initialized) {
        TesselWarning("already called +initializeTessel before, ignore this request");
        return registry.basePath;
    }
    setCurrentHandler(handler);
    registry.basePath = rootDir.empty() ? tesselBasePath() : rootDir;
    tessel::Tessel::initializeTessel(registry.basePath, logLevel, handlerLogCallback(handler));
    installHandlerCallbacks(handler, false);
    registry.initialized = true;
    return registry.basePath;
}

std::string Tessel::initializeTessel(const std::string& rootDir, const std::string& groupDir,
                                     TesselLogLevel logLevel) {
    return initializeTessel(rootDir, groupDir, logLevel, nullptr);
}

std::string Tessel::initializeTessel(const std::string& rootDir, const std::string& groupDir,
                                     TesselLogLevel logLevel,
                                     std::shared_ptr<TesselHandler> handler) {
    const std::string basePath = initializeTessel(rootDir, logLevel, std::move(handler));
    auto& registry = TesselRegistry::shared();
    registry.groupPath = groupDir + "/tessel";
    TesselInfo("groupDir: %s", registry.groupPath->c_str());
    return basePath;
}

std::string Tessel::tesselBasePath() {
    auto& registry = TesselRegistry::shared();
    if (registry.basePath.empty()) {
        const auto documents = qan::paths::userDir(qan::paths::UserDir::Documents);
        if (!documents.empty()) {
            registry.basePath = (documents / "tessel").string();
        }
    }
    return registry.basePath;
}

void Tessel::setTesselBasePath(const std::string& path) {
    if (path.empty()) {
        return;
    }
    auto& registry = TesselRegistry::shared();
    registry.basePath = path;
    initializeTessel(path);
    registry.initialized = false;
    TesselInfo("set Tessel base path to: %s", path.c_str());
}

std::optional<std::string> Tessel::tesselGroupPath() { return TesselRegistry::shared().groupPath; }

void Tessel::registerHandler(std::shared_ptr<TesselHandler> handler) {
    auto& registry = TesselRegistry::shared();
    ScopedLock<ThreadLock> guard(&registry.lock);
    setCurrentHandler(handler);
    installHandlerCallbacks(handler, true);
}

void Tessel::unregiserHandler() {
    auto& registry = TesselRegistry::shared();
    ScopedLock<ThreadLock> guard(&registry.lock);
    setCurrentHandler(nullptr);
    installHandlerCallbacks(nullptr, true);
}

void Tessel::setLogLevel(TesselLogLevel logLevel) { tessel::Tessel::setLogLevel(logLevel); }

size_t Tessel::pageSize() { return tessel::DEFAULT_MMAP_SIZE; }

std::string Tessel::version() { return tessel::kTesselVersion; }

// ---- shared instances ----

std::shared_ptr<Tessel> Tessel::defaultTessel() {
    return doGetWithID(tessel::kDefaultTesselID, {}, {}, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> Tessel::defaultTesselWithCryptKey(const tessel::Bytes& cryptKey) {
    return doGetWithID(tessel::kDefaultTesselID, cryptKey, {}, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID) {
    return doGetWithID(mmapID, {}, {}, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID, size_t expectedCapacity) {
    return doGetWithID(mmapID, {}, {}, TesselSingleProcess, expectedCapacity);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID, TesselMode mode) {
    return doGetWithID(mmapID, {}, {}, mode, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey) {
    return doGetWithID(mmapID, cryptKey, {}, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey,
                                             size_t expectedCapacity) {
    return doGetWithID(mmapID, cryptKey, {}, TesselSingleProcess, expectedCapacity);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey, TesselMode mode) {
    return doGetWithID(mmapID, cryptKey, {}, mode, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const std::string& rootPath) {
    return doGetWithID(mmapID, {}, rootPath, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID, const std::string& rootPath,
                                             size_t expectedCapacity) {
    return doGetWithID(mmapID, {}, rootPath, TesselSingleProcess, expectedCapacity);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey,
                                             const std::string& rootPath) {
    return doGetWithID(mmapID, cryptKey, rootPath, TesselSingleProcess, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey,
                                             const std::string& rootPath, size_t expectedCapacity) {
    return doGetWithID(mmapID, cryptKey, rootPath, TesselSingleProcess, expectedCapacity);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey,
                                             const std::string& rootPath, TesselMode mode) {
    return doGetWithID(mmapID, cryptKey, rootPath, mode, 0);
}

std::shared_ptr<Tessel> Tessel::tesselWithID(const std::string& mmapID,
                                             const tessel::Bytes& cryptKey,
                                             const std::string& rootPath, TesselMode mode,
                                             size_t expectedCapacity) {
    return doGetWithID(mmapID, cryptKey, rootPath, mode, expectedCapacity);
}

std::string Tessel::mmapKeyWithMMapID(const std::string& mmapID, const std::string& rootPath) {
    if (rootPath.empty() || rootPath == TesselRegistry::shared().basePath) {
        return mmapID;
    }
    return tessel::md5(rootPath + "/" + mmapID);
}

std::shared_ptr<Tessel> Tessel::doGetWithID(const std::string& mmapID,
                                            const tessel::Bytes& cryptKey,
                                            const std::string& rootPath, TesselMode mode,
                                            size_t expectedCapacity) {
    if (mmapID.empty()) {
        return nullptr;
    }
    auto& registry = TesselRegistry::shared();
    ScopedLock<ThreadLock> guard(&registry.lock);
    if (registry.terminated) {
        return nullptr;
    }
    std::string root = rootPath;
    if (root.empty() && (mode & TesselMultiProcess) != 0) {
        if (registry.groupPath) {
            root = *registry.groupPath;
        } else {
            TesselError(
                "Getting a multi-process Tessel [%s] without setting groupDir makes no "
                "sense",
                mmapID.c_str());
        }
    }
    const std::string key = mmapKeyWithMMapID(mmapID, root);
    auto found = registry.instances.find(key);
    if (found == registry.instances.end()) {
        const std::string coreKey(cryptKey.begin(), cryptKey.end());
        const std::string coreRoot = root == registry.basePath ? std::string() : root;
        tessel::Tessel* core = tessel::Tessel::tesselWithID(mmapID, mode, nonEmpty(coreKey),
                                                            nonEmpty(coreRoot), expectedCapacity);
        if (core == nullptr) {
            return nullptr;
        }
        found = registry.instances.emplace(key, std::make_shared<Tessel>(core, key)).first;
        registry.attach(*found->second);
    }
    TesselRegistry::touch(*found->second);
    return found->second;
}

std::shared_ptr<TesselNameSpace> Tessel::nameSpace(const std::string& rootPath) {
    tessel::Tessel::nameSpace(rootPath);
    return std::make_shared<TesselNameSpace>(rootPath);
}

std::shared_ptr<TesselNameSpace> Tessel::defaultNameSpace() {
    auto& registry = TesselRegistry::shared();
    if (!registry.initialized && tessel::Tessel::getRootDir().empty()) {
        TesselWarning(
            "Tessel not initialized properly, must call +initializeTessel: in main "
            "thread before calling any other Tessel methods");
        return nullptr;
    }
    return std::make_shared<TesselNameSpace>(tesselBasePath());
}

// ---- termination ----

void Tessel::onAppTerminate() {
    auto& registry = TesselRegistry::shared();
    std::unique_ptr<qan::dispatch::Timer> timer;
    {
        ScopedLock<ThreadLock> guard(&registry.lock);
        if (registry.terminated) {
            return;
        }
        registry.cutOffEveryone();
        registry.instances.clear();
        registry.basePath.clear();
        registry.groupPath.reset();
        registry.maxIdleMillis = 0;
        registry.terminated = true;
        timer = std::move(registry.cleanUpTimer);
        tessel::Tessel::onExit();
    }
    // Outside the lock: a clean-up that is running now waits for it.
    timer.reset();
}

void Tessel::willTerminate() { onAppTerminate(); }
