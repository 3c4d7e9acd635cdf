#define TESSEL_LOG_SOURCE "Tessel"

#include "TesselLibrary.h"

#include <atomic>
#include <mutex>
#include <sys/utsname.h>

#include "tessel/FileUtil.h"
#include "tessel/MemoryFile.h"
#include "tessel/NameSpace.h"
#include "tessel/StorePath.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"
#include "tessel/ThreadLock.h"

namespace tessel {
namespace {

// Read without the once-control by every entry point, so published atomically.
std::atomic<ThreadLock*> g_registryLock{nullptr};
TesselRegistryMap* g_registry = nullptr;
std::string g_rootDir;
std::string g_realRootDir;

std::once_flag g_setUpOnce;

const char* kArchName = "x86_64";

struct MachineInfo {
    int kind = 0;
    int number = 0;
};

MachineInfo machineInfo() {
    MachineInfo info;
    struct utsname names {};
    if (uname(&names) != 0) {
        return info;
    }
    const std::string machine = names.machine;
    const auto contains = [&machine](const char* text) {
        return machine.find(text) != std::string::npos;
    };
    if (contains("PowerMac") || contains("Power Macintosh")) {
        info.kind = 1;
    } else if (contains("Mac") || contains("Macintosh")) {
        info.kind = 2;
    } else if (contains("iPhone")) {
        info.kind = 3;
    } else if (contains("iPod")) {
        info.kind = 4;
    } else if (contains("iPad")) {
        info.kind = 5;
    } else if (contains("AppleTV")) {
        info.kind = 6;
    } else if (contains("AppleWatch")) {
        info.kind = 7;
    }
    const size_t digit = machine.find_first_of("0123456789");
    if (digit != std::string::npos) {
        info.number = std::atoi(machine.c_str() + digit);
    }
    return info;
}

}  // namespace

void setUpLibraryOnce() {
    std::call_once(g_setUpOnce, [] {
        g_registry = new TesselRegistryMap();
        g_registryLock = new ThreadLock();
        DEFAULT_MMAP_SIZE = getPageSize();
        TesselInfo("version %s, page size %d, arch %s", kTesselVersion,
                   static_cast<int>(DEFAULT_MMAP_SIZE), kArchName);
    });
}

ThreadLock* registryLock() { return g_registryLock; }

TesselRegistryMap* instanceRegistry() { return g_registry; }

Tessel* findOpenInstance(const std::string& key) {
    if (g_registry == nullptr) {
        return nullptr;
    }
    auto found = g_registry->find(key);
    return found == g_registry->end() ? nullptr : found->second;
}

const std::string& realRootDir() { return g_realRootDir; }

void resetCoreLibrary() {
    ThreadLock* lock = g_registryLock;
    if (lock == nullptr) {
        return;
    }
    std::lock_guard<ThreadLock> guard(*lock);
    if (g_registry == nullptr) {
        g_registry = new TesselRegistryMap();
    }
    for (auto& [key, kv] : *g_registry) {
        delete kv;
    }
    g_registry->clear();
    g_rootDir.clear();
    g_realRootDir.clear();
    setCurrentLogLevel(TesselLogInfo);
    setCurrentLogHandler(nullptr);
    Tessel::unRegisterErrorHandler();
    Tessel::unRegisterContentChangeHandler();
}

void Tessel::initializeTessel(const std::string& rootDir, TesselLogLevel logLevel,
                              LogHandler handler) {
    setCurrentLogLevel(logLevel);
    setCurrentLogHandler(handler);
    setUpLibraryOnce();

    const MachineInfo info = machineInfo();
    TesselInfo("Apple Device: %d, version: %d", info.kind, info.number);

    std::lock_guard<ThreadLock> guard(*g_registryLock);
    if (g_rootDir.empty() && !rootDir.empty()) {
        g_rootDir = rootDir;
        g_realRootDir = nameSpace(rootDir).getRootDir();
        mkPath(g_realRootDir);
    }
    TesselInfo("root dir: %s", g_realRootDir.c_str());
}

const std::string& Tessel::getRootDir() { return g_rootDir; }

void Tessel::registerLogHandler(LogHandler handler) {
    if (g_registryLock == nullptr) {
        return;
    }
    std::lock_guard<ThreadLock> guard(*g_registryLock);
    setCurrentLogHandler(handler);
}

void Tessel::unRegisterLogHandler() { registerLogHandler(nullptr); }

void Tessel::setLogLevel(TesselLogLevel level) {
    if (g_registryLock == nullptr) {
        return;
    }
    std::lock_guard<ThreadLock> guard(*g_registryLock);
    setCurrentLogLevel(level);
}

Tessel* Tessel::tesselWithID(const std::string& mmapID, TesselMode mode,
                             const std::string* cryptKey, const std::string* rootPath,
                             size_t expectedCapacity) {
    if (g_registryLock == nullptr || mmapID.empty()) {
        return nullptr;
    }
    std::lock_guard<ThreadLock> guard(*g_registryLock);
    if (g_registry == nullptr) {
        return nullptr;
    }
    const std::string root = argOrEmpty(rootPath);
    if (root.empty() && g_realRootDir.empty()) {
        TesselError("no root directory for [%s]: initializeTessel first", mmapID.c_str());
        return nullptr;
    }
    const std::string key = mmapedKVKey(mmapID, root);
    if (Tessel* existing = findOpenInstance(key)) {
        return existing;
    }
    if (!root.empty() && (mode & TesselReadOnly) == 0) {
        const std::string special = absolutePath(root) + "/" + kSpecialCharacterDirectoryName;
        if (!isFileExist(special)) {
            mkPath(special);
        }
    }
    TesselInfo("prepare to load %s (id %s) from rootPath %s", mmapID.c_str(), key.c_str(),
               root.empty() ? g_realRootDir.c_str() : root.c_str());
    auto* kv = new Tessel(mmapID, mode, argOrEmpty(cryptKey), root, expectedCapacity);
    kv->m_mmapKey = key;
    (*g_registry)[key] = kv;
    return kv;
}

Tessel* Tessel::defaultTessel(TesselMode mode, const std::string* cryptKey) {
    return tesselWithID(kDefaultTesselID, mode, cryptKey, nullptr, 0);
}

void Tessel::close() {
    TesselInfo("close [%s]", m_mmapID.c_str());
    if (g_registryLock == nullptr) {
        return;
    }
    std::lock_guard<ThreadLock> guard(*g_registryLock);
    // Held through the destruction so that no other thread is inside this instance.
    m_lock->lock();
    if (g_registry != nullptr) {
        g_registry->erase(m_mmapKey);
    }
    delete this;
}

void Tessel::onExit() {
    if (g_registryLock == nullptr) {
        return;
    }
    std::lock_guard<ThreadLock> guard(*g_registryLock);
    if (g_registry == nullptr) {
        return;
    }
    for (auto& [key, kv] : *g_registry) {
        kv->sync(MMAP_SYNC);
        kv->clearMemoryCache(false);
        delete kv;
    }
    delete g_registry;
    g_registry = nullptr;
}

}  // namespace tessel
