#include "Servalo/Handler/QANUpdateManager.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>

#include "Servalo/Handler/FolderReplace.h"
#include "Servalo/Handler/QANMessageUtils.h"
#include "Servalo/Handler/UpdatePaths.h"
#include "Servalo/QANMessageCenter.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/StoreBundle.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"

namespace servalo::handler {

namespace msg = servalo::messages;

namespace {

QANUpdateManager::Environment defaultEnvironment() {
    QANUpdateManager::Environment env;
    env.storeRunsInBackground = [](pid_t pid) { return store_bundle::startedInBackground(pid); };
    env.isStoreProcess = [](pid_t pid) {
        for (pid_t running : store_bundle::runningStorePids()) {
            if (running == pid) return true;
        }
        return false;
    };
    env.terminate = [](pid_t pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; };
    return env;
}

bool isFalse(const std::string& value) { return value == "0" || value == "false"; }

}  // namespace

QANUpdateManager& QANUpdateManager::shared() {
    static QANUpdateManager manager(defaultEnvironment());
    return manager;
}

QANUpdateManager::QANUpdateManager(Environment environment) : env_(std::move(environment)) {}

QANUpdateManager::~QANUpdateManager() { stopObserving(); }

void QANUpdateManager::setEnvironment(Environment environment) {
    std::lock_guard lock(lock_);
    env_ = std::move(environment);
}

void QANUpdateManager::setPublicStore(PublicKeyValueStore* store) {
    std::lock_guard lock(lock_);
    env_.publicStore = store;
}

void QANUpdateManager::setCenter(std::shared_ptr<ServiceCenter> center) {
    std::lock_guard lock(lock_);
    center_ = std::move(center);
}

std::shared_ptr<ServiceCenter> QANUpdateManager::center() const {
    std::lock_guard lock(lock_);
    return center_;
}

QANUpdateManager::Environment QANUpdateManager::environment() const {
    std::lock_guard lock(lock_);
    return env_;
}

void QANUpdateManager::startObserving() {
    qan::notify::NotificationCenter* notes = environment().notifications;
    if (notes == nullptr) notes = &qan::notify::NotificationCenter::defaultCenter();
    disconnectToken_ = notes->addObserver(PipletConnectionDidDisconnectNotification,
                                          [this](const qan::notify::Notification& note) {
                                              onIPCConnectionDidDisconnectNotification(note);
                                          });
    engineToken_ = notes->addObserver(PipletEngineConnectionDidChangeNotification,
                                      [this](const qan::notify::Notification& note) {
                                          onEngineConnectionStatusNotification(note);
                                      });
}

void QANUpdateManager::stopObserving() {
    disconnectToken_.reset();
    engineToken_.reset();
}

void QANUpdateManager::updateInfo(const std::optional<nlohmann::json>& info) {
    queue_.async([this, info] {
        if (!info || info->is_null()) {
            SERVALO_LOG(LogLevel::Info, "当前info信息为nil。清除等待安装记录");
            clear();
            return;
        }
        auto given = fields::integer(*info, "checkResult");
        if (!given) return;
        SERVALO_LOG(LogLevel::Info, "updateInfo. info:%s", info->dump().c_str());
        info_ = *info;
        checkResult_ = checkResult_ == 0 ? *given : (checkResult_ | *given);
    });
}

std::optional<nlohmann::json> QANUpdateManager::pendingInfo() {
    std::optional<nlohmann::json> result;
    queue_.sync([&] { result = info_; });
    return result;
}

int64_t QANUpdateManager::checkResult() {
    int64_t result = 0;
    queue_.sync([&] { result = checkResult_; });
    return result;
}

void QANUpdateManager::onIPCConnectionDidDisconnectNotification(
    const qan::notify::Notification& note) {
    auto it = note.userInfo.find("processType");
    const std::string role = it == note.userInfo.end() ? std::string() : it->second;
    if (QANMessageCenter::isEngineTypeProcess(role)) {
        SERVALO_LOG(LogLevel::Info, "引擎进程断开的场景，不做更新");
        return;
    }
    queue_.async([this] { doInstall(); });
}

void QANUpdateManager::onEngineConnectionStatusNotification(const qan::notify::Notification& note) {
    auto connected = note.userInfo.find("isConnected");
    auto type = note.userInfo.find("processType");
    if (connected == note.userInfo.end() || type == note.userInfo.end()) return;
    if (!isFalse(connected->second) || type->second != msg::kEngine) return;
    SERVALO_LOG(LogLevel::Info, "引擎断开，继续安装");
    queue_.async([this] {
        // The attempt that asked the engine to quit found an update; one cleared meanwhile
        // ("resetUpdate") must not be installed.
        if (info_) performInstallAndCleanup();
    });
}

void QANUpdateManager::clear() {
    info_.reset();
    checkResult_ = 0;
}

void QANUpdateManager::doInstall() {
    auto centre = center();
    if (!info_ || !centre) return;
    SERVALO_LOG(LogLevel::Info, "准备更新");
    auto announced = fields::integer(*info_, "checkResult");
    if (!announced || *announced == 0) {
        SERVALO_LOG(LogLevel::Info, "当前检查结果无需更新");
        clear();
        return;
    }
    const bool engine = centre->isProcessRegister(msg::kEngine);
    const bool wine = centre->isProcessRegister(msg::kWine);
    const bool store = centre->isProcessRegister(msg::kStore);
    if (!engine && !wine) {
        SERVALO_LOG(LogLevel::Info, "引擎已断开，完成更新");
        performInstallAndCleanup();
        return;
    }
    if (!centre->getPackageList().empty() || store) {
        SERVALO_LOG(LogLevel::Info, "当前有Apk引擎进程存在，不退出Apk引擎");
        return;
    }
    if (wine) {
        SERVALO_LOG(LogLevel::Info, "当前有Wine引擎进程存在，退出Wine引擎");
        sendQuitEngine(msg::kWine);
    }
    if (!engine) {
        SERVALO_LOG(LogLevel::Info, "当前没有Apk引擎进程存在，安装商店");
        performInstallAndCleanup();
        return;
    }
    SERVALO_LOG(LogLevel::Info, "当前有Apk引擎进程存在，退出Apk引擎");
    sendQuitEngine(msg::kEngine);
}

void QANUpdateManager::sendQuitEngine(const std::string& role) {
    auto centre = center();
    if (!centre) return;
    nlohmann::json event = QANMessageUtils::generateEventMessage("quitEngine", role, std::nullopt);
    auto bytes = QANMessageUtils::generateData(event);
    if (!bytes) return;
    if (role == msg::kWine) {
        centre->handleToWineEvent(event, *bytes);
    } else {
        centre->handleToEngineEvent(event, *bytes);
    }
}

void QANUpdateManager::performInstallAndCleanup() {
    handleUpdateVms();
    handleUpdateMarket();
    clear();
}

void QANUpdateManager::handleUpdateVms() {
    SERVALO_LOG(LogLevel::Info, "handleUpdateVms currentResult:%ld",
                static_cast<long>(checkResult_));
    if (!info_ || (checkResult_ & kCheckResultEngineImage) == 0) return;
    const std::string source = fields::text(*info_, "vmsSourcePath");
    const std::string target = fields::text(*info_, "vmsTagetPath");
    const std::string md5 = fields::text(*info_, "vmsMd5");
    const std::string dirInfo = fields::text(*info_, "vmsDirInfo");
    const std::string dirInfoKey = "vmskey_" + md5;
    const std::string copyingKey = "copy_vms_" + md5;
    PublicKeyValueStore* store = environment().publicStore;
    const bool storeCopying = store != nullptr && store->getBool(copyingKey, false);
    const std::string installedMd5 =
        store != nullptr ? store->getString(kVmsMd5ValueKey).value_or(std::string()) : "";
    SERVALO_LOG(LogLevel::Info, "替换vms.info:%s 当前md5:%s copyValue:%d", info_->dump().c_str(),
                dirInfoKey.c_str(), storeCopying ? 1 : 0);
    std::error_code ec;
    if (source.empty() || target.empty() || !std::filesystem::exists(source, ec) || md5.empty() ||
        dirInfo.empty() || installedMd5 == md5 || storeCopying || store == nullptr) {
        return;
    }
    const bool copied = copyFile(source, target);
    if (copied) {
        store->setString(dirInfoKey, dirInfo);
        store->setString(kVmsMd5ValueKey, md5);
    }
    SERVALO_LOG(LogLevel::Info, "vms拷贝结果:%d", copied ? 1 : 0);
}

bool QANUpdateManager::copyFile(const std::string& source, const std::string& target) {
    std::string why;
    auto checked = checkImagePaths(source, target, why);
    if (!checked) {
        SERVALO_LOG(LogLevel::Error, "拷贝目录失败: %s 源路径:%s 目标路径:%s", why.c_str(),
                    source.c_str(), target.c_str());
        return false;
    }
    std::string error;
    return replaceFolder(checked->source, checked->target, error);
}

void QANUpdateManager::handleUpdateMarket() {
    if (!info_ || (checkResult_ & kCheckResultStore) == 0) return;
    auto centre = center();
    auto conn = centre ? centre->clientConnFromProcess(msg::kStore) : std::nullopt;
    if (!conn) {
        SERVALO_LOG(LogLevel::Info, "商店已退出，无需再次退出完成更新");
        return;
    }
    SERVALO_LOG(LogLevel::Info, "商店需要更新");
    const Environment env = environment();
    const pid_t pid = conn->processPID;
    if (pid <= 0 || !env.isStoreProcess || !env.isStoreProcess(pid)) return;
    const bool background = env.storeRunsInBackground && env.storeRunsInBackground(pid);
    // The policy number keeps the platform's meaning: 0 regular, 1 accessory (hidden).
    const long policy = background ? 1 : 0;
    if (background) {
        SERVALO_LOG(LogLevel::Info,
                    "当前商店存在且商店处于后台模式运行，退出商店。app pid:%d policy:%ld",
                    static_cast<int>(pid), policy);
        if (env.terminate) env.terminate(pid);
    } else {
        SERVALO_LOG(LogLevel::Info,
                    "当前商店存在但商店处于前台模式运行，不进行任何处理。app pid:%d policy:%ld",
                    static_cast<int>(pid), policy);
    }
}

}  // namespace servalo::handler
