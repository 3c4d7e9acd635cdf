#include "Servalo/Engine/EngineServices.h"

#include <chrono>
#include <csignal>
#include <unistd.h>

#include "KestromBase/QANRunningApplications.h"
#include "Servalo/ProcessUtils.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/message_fields.h"
#include "Servalo/service_messages.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace servalo::engine {

namespace msg = messages;

namespace {

constexpr const char* kAndroidEngineBundleId = "com.velmora.qanmac.engine";

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::vector<pid_t> runningProcessesOfBundle(const std::string& bundleId) {
    std::vector<pid_t> pids;
    for (const QANRunningApplication& app : QANRunningApplications::list()) {
        if (app.bundleIdentifier == bundleId) pids.push_back(app.pid);
    }
    return pids;
}

}  // namespace

EngineExitDialogHooks EngineServices::exitDialogHooks(QANMessageCenter& center) {
    EngineExitDialogHooks hooks;
    hooks.isStoreConnected = [&center] { return center.isProcessRegister(msg::kStore); };
    hooks.sendDialog = [&center] {
        if (auto text =
                msg::serialise(msg::serviceEventToStore("appStoreMessageShowEngineExitDialog"))) {
            center.forwardMessageTo(msg::kStore, *text);
        }
    };
    hooks.startStoreHidden = options_.startStoreHidden;
    if (!hooks.startStoreHidden) {
        hooks.startStoreHidden = [](std::function<void(pid_t, const QANError&)> done) {
            ProcessUtils::sharedInstance().launchQANMacProcessWhenNotFoundWithCallBack(
                true, std::move(done));
        };
    }
    hooks.afterOneSecond = [queue = options_.timerQueue](std::function<void()> task) {
        qan::dispatch::after(std::chrono::seconds(1), *queue, std::move(task));
    };
    hooks.quitEngineAndAllShortCutProcess = [&center] { center.quitEngineAndAllShortCutProcess(); };
    return hooks;
}

EngineServices::EngineServices(EngineServicesOptions options) : options_(std::move(options)) {
    if (options_.timerQueue == nullptr) options_.timerQueue = &qan::dispatch::mainQueue();
    if (!options_.runningApplications) options_.runningApplications = runningProcessesOfBundle;
}

EngineServices::~EngineServices() {
    attached_ = false;
    disconnectObserver_.reset();
    monitor_.reset();
    lifecycle_.reset();
    router_.reset();
}

void EngineServices::wire(QANMessageCenter::Environment& environment) {
    environment.engineMessageQueued = [this](const QANMessageCenter::Message& message,
                                             const std::string& role, bool connected, bool ready) {
        if (attached_) router_->afterQueuedElsewhere(message, role, connected, ready);
    };
    environment.engineRegistered = [this](const std::string& role, pid_t pid) {
        if (!attached_) return;
        lifecycle_->engineRegistered(role, pid, center_->msgQueueForProcess(role).isReady());
    };
    environment.routeEngineMessage = [this](QANMessageCenter::Message message, std::string bytes,
                                            const std::string& role) {
        routeEngineMessage(std::move(message), std::move(bytes), role);
    };
    environment.engineLifeEvent = [this](const QANMessageCenter::Message& message,
                                         const std::string& role,
                                         std::string_view bytes) -> std::string {
        if (!attached_) return {};
        return lifeEventBody(message, bytes, role);
    };
    environment.wineDisconnectExcludePid = [this] { return wineDisconnectExcludePid(); };
    environment.wineZombieConnection = [this](pid_t pid, int socketFd, std::string_view body,
                                              const std::string& reason,
                                              const std::function<void()>& shutDown) {
        if (!attached_) return;
        // Recovery runs on the main queue, away from the centre's loop.
        options_.timerQueue->async([this, pid, socketFd, body = std::string(body), reason,
                                    shutDown] {
            if (attached_) {
                lifecycle_->handleZombieConnectionForWine(pid, socketFd, body, reason, shutDown);
            }
        });
    };
    environment.staleEngineReplaced = [this](const std::string& role, pid_t oldPid, int newFd) {
        if (attached_) staleEngineReplaced(role, oldPid, newFd);
    };
    environment.roleLeft = [this](const std::string& role) {
        if (!attached_) return;
        if (role == msg::kEngine) {
            lifecycle_->handleEngineDisconnect();
        } else if (role == msg::kWine) {
            // The centre has broadcast the departure and paused or stopped the queue.
            lifecycle_->handleWineDisconnectCleanup(false, /*alreadyAnnounced=*/true);
        } else if (role == msg::kStore) {
            router_->cancelPendingExclusiveChecksOnStoreDisconnect();
        }
    };
}

void EngineServices::attach(QANMessageCenter& center) {
    center_ = &center;
    EnginePorts ports = portsFor(center, options_.publicStore);
    router_ = std::make_unique<EngineRouter>(ports, state_);
    EngineLifecycleOptions life;
    life.timerQueue = options_.timerQueue;
    life.startTimeout = options_.startTimeout;
    life.forceQuitRunningApp = [this, &center](const std::string& bundleId) {
        forceQuitRunningApp(center, bundleId);
    };
    life.engineProcessEnded = [](const std::string& role) {
        qan::notify::NotificationCenter::defaultCenter().post(
            PipletEngineConnectionDidChangeNotification, {},
            {{"processType", role}, {"isConnected", "0"}});
    };
    lifecycle_ = std::make_unique<EngineLifecycle>(ports, state_, std::move(life));
    attached_ = true;
}

void EngineServices::routeEngineMessage(QANMessageCenter::Message message, std::string bytes,
                                        const std::string& engineRole) {
    if (attached_)
        router_->handleToEngineTypeEvent(std::move(message), std::move(bytes), engineRole);
}

void EngineServices::forceQuitRunningApp(QANMessageCenter& center, const std::string& bundleId) {
    // The stand-in engines run outside any bundle: their registered connection names them.
    center.forceKillProcess(bundleId == kAndroidEngineBundleId ? msg::kEngine : msg::kWine);
    for (pid_t pid : options_.runningApplications(bundleId)) {
        if (pid <= 0 || pid == ::getpid()) continue;
        SERVALO_LOG(LogLevel::Info, "forceQuit:%s pid=%d", bundleId.c_str(), static_cast<int>(pid));
        ::kill(pid, SIGKILL);
    }
}

int64_t EngineServices::wineDisconnectExcludePid() const {
    std::lock_guard lock(state_.mutex);
    return state_.wineQuitExcludePid;
}

std::string EngineServices::lifeEventBody(const QANMessageCenter::Message& message,
                                          std::string_view bytes, const std::string& engineRole) {
    if (!attached_) return std::string(bytes);
    return lifecycle_->handleLifeEvent(message, bytes, engineRole);
}

void EngineServices::staleEngineReplaced(const std::string& role, pid_t oldPid, int newFd) {
    if (role == msg::kWine) {
        SERVALO_LOG(LogLevel::Info,
                    "[IPC清理] Wine 被新进程替代，执行断开清理逻辑，旧 pid=%d，新 fd=%d",
                    static_cast<int>(oldPid), newFd);
        lifecycle_->handleWineDisconnectCleanup(false);
        return;
    }
    std::size_t links = 0;
    {
        std::lock_guard lock(state_.mutex);
        links = state_.engineActiveShortcuts.size();
        state_.engineActiveShortcuts.clear();
    }
    SERVALO_LOG(
        LogLevel::Info,
        "[IPC清理] Engine 被新进程替代，清理已建链快捷方式记录，共 %ld 条，旧 pid=%d，新 fd=%d",
        static_cast<long>(links), static_cast<int>(oldPid), newFd);
}

bool EngineServices::startHeartBeatMonitor() {
    bool made = false;
    std::call_once(monitorOnce_, [this, &made] {
        made = true;
        HeartBeatHooks hooks;
        hooks.now = monotonicSeconds;
        if (center_ != nullptr) {
            QANMessageCenter* center = center_;
            hooks.sendPing = [center](const std::string& bytes) {
                center->forwardMessageTo(msg::kEngine, bytes);
            };
            hooks.hasShortcutProcesses = [center] { return !center->getPackageList().empty(); };
            hooks.showEngineExitDialog = [this, center] {
                EngineExitDialog(exitDialogHooks(*center)).sendShowDialogMessageToStore();
            };
            hooks.quitEngineAndAllShortCutProcess = [center] {
                center->quitEngineAndAllShortCutProcess();
            };
        }
        hooks.resetFirstHeartBeat = options_.resetFirstHeartBeat;
        const HeartBeatSettings settings =
            options_.readHeartBeat ? options_.readHeartBeat() : options_.heartBeat;
        monitor_ = std::make_unique<EngineHeartBeatMonitor>(std::move(hooks), settings);
        EngineHeartBeatMonitor* monitor = monitor_.get();
        disconnectObserver_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
            PipletConnectionDidDisconnectNotification,
            [monitor](const qan::notify::Notification& note) {
                auto type = note.userInfo.find("processType");
                auto last = note.userInfo.find("isLastDisconnected");
                monitor->onConnectionDidDisconnect(
                    type == note.userInfo.end() ? std::string() : type->second,
                    last != note.userInfo.end() && last->second == "1");
            });
        monitor_->startMonitoring();
    });
    return made;
}

EngineHeartBeatMonitor& EngineServices::heartBeatMonitor() {
    startHeartBeatMonitor();
    return *monitor_;
}

}  // namespace servalo::engine
