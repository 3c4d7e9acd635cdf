#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "QANMacTessel/QANMacTessel.h"
#include "QANMacTessel/testing/StoresReset.h"
#include "StoreSettings.h"
#include "SystemLog.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"
#include "tessel/libTessel/Tessel.h"
#include "tessel/testing/LibraryReset.h"

namespace {

using qanmac_tessel::systemLog;

constexpr const char* kNoBundleId = "QANAppNoBundleId";
constexpr const char* kPublicFolder = "com.velmora.qanmac";
constexpr const char* kPublicSubFolder = "publicTessel";
constexpr const char* kGroupLeaf = "tessel";
constexpr const char* kPublicStoreId = "com.velmora.qanmac.publicTessel";
constexpr const char* kFatalNotConfigured =
    "[FATAL] Tessel未初始化配置，必须先调用 +[QANMacTessel "
    "setupIsRelease:identifier:destDictPath:] 或 [Corvex setpuXXX]，否则相关配置将失效。";

[[noreturn]] void stopUnconfigured(const char* tag) {
    systemLog(std::string(tag) + kFatalNotConfigured);
    std::abort();
}

bool createFolder(const std::filesystem::path& path, std::error_code& error) {
    std::filesystem::create_directories(path, error);
    return !error;
}

QANMacTessel* openPrivateStore() {
    if (!qanmac_tessel::currentSettings().configured) {
        stopUnconfigured("[QANMacTessel]");
    }
    const std::string path = QANMacTessel::tesselBasePath();
    systemLog("[QANMacTessel] Initializing default Tessel at path: " + path);
    Tessel::initializeTessel(path, TesselLogInfo);
    return new QANMacTessel(Tessel::defaultTessel());
}

QANMacTessel* openPublicStore() {
    if (!qanmac_tessel::currentSettings().configured) {
        stopUnconfigured("[QANMacTessel-publicTessel]");
    }
    const std::string path = QANMacTessel::publicTesselPath();
    systemLog("[QANMacTessel] Initializing public Tessel at path: " + path);
    // The group folder goes with this open instead of into the library's process-wide group
    // folder, so another component's multi-process store can never land in ours or ours in its.
    const std::string group = (std::filesystem::path(path) / kGroupLeaf).string();
    std::error_code ignored;
    createFolder(group, ignored);
    auto store = Tessel::tesselWithID(kPublicStoreId, tessel::Bytes{}, group, TesselMultiProcess);
    if (!store) {
        systemLog("[QANMacTessel] Failed to create public Tessel instance at path: " + path);
    }
    return new QANMacTessel(std::move(store));
}

// Both stores, each opened at its first use. They stay open until the process ends, since other
// threads may still use them during exit; only a test program's reset closes them.
struct OpenStores {
    std::mutex opening;
    std::atomic<QANMacTessel*> privateStore{nullptr};
    std::atomic<QANMacTessel*> publicStore{nullptr};
};

OpenStores& openStores() {
    static auto* const stores = new OpenStores();
    return *stores;
}

QANMacTessel& storeIn(std::atomic<QANMacTessel*>& slot, QANMacTessel* (*open)()) {
    if (QANMacTessel* store = slot.load(std::memory_order_acquire)) {
        return *store;
    }
    std::lock_guard<std::mutex> lock(openStores().opening);
    QANMacTessel* store = slot.load(std::memory_order_relaxed);
    if (store == nullptr) {
        store = open();
        slot.store(store, std::memory_order_release);
    }
    return *store;
}

}  // namespace

void QANMacTessel::setupIsRelease(bool /*isRelease*/, const std::optional<std::string>& identifier,
                                  const std::optional<std::string>& destDictName) {
    qanmac_tessel::configure(identifier, destDictName);
    sharedInstance();
}

QANMacTessel& QANMacTessel::sharedInstance() {
    return storeIn(openStores().privateStore, openPrivateStore);
}

QANMacTessel& QANMacTessel::publicTessel() {
    return storeIn(openStores().publicStore, openPublicStore);
}

void qanmac_tessel::testing::resetStores() {
    auto& stores = openStores();
    {
        std::lock_guard<std::mutex> lock(stores.opening);
        delete stores.privateStore.exchange(nullptr);
        delete stores.publicStore.exchange(nullptr);
    }
    qanmac_tessel::resetSettings();
    tessel::testing::resetLibrary();
}

std::string QANMacTessel::tesselBasePath() {
    const auto settings = qanmac_tessel::currentSettings();
    std::filesystem::path path = qan::paths::dataHome();
    if (!settings.destDictName.empty()) {
        path /= settings.destDictName;
    }
    const auto bundleId = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    path /= bundleId.empty() ? std::string(kNoBundleId) : bundleId;
    if (!settings.identifier.empty()) {
        path /= "tessel_" + settings.identifier;
    }
    std::error_code error;
    if (createFolder(path, error)) {
        systemLog("[QANMacTessel] Tessel目录: " + path.string());
    } else {
        systemLog("[QANMacTessel] 创建Tessel目录失败: " + path.string() +
                  ", error: " + error.message());
    }
    return path.string();
}

std::string QANMacTessel::publicTesselPath() {
    const auto path = qan::paths::dataHome() / kPublicFolder / kPublicSubFolder;
    std::error_code error;
    if (!createFolder(path, error)) {
        systemLog("[QANMacTessel] Failed to create publicTesselPath: " + path.string() +
                  ", error: " + error.message());
    }
    return path.string();
}
