#include "ServaloService.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "Servalo/AppLifecycleMonitor.h"
#include "Servalo/IoLoop.h"
#include "Servalo/ProcessExitWatcher.h"
#include "Servalo/ProcessUtils.h"
#include "Servalo/QANMessageCenter.h"
#include "Servalo/ServaloLog.h"
#include "Servalo/StoreBundle.h"
#include "TesselPublicStore.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"

namespace servalo {

namespace {

namespace fs = std::filesystem;

// The device-id and analytics services' app key of the service.
constexpr const char* kAppKey = "QANSERVALO7K2M9X";
constexpr const char* kLogFolderName = "com.velmora.qanmac";
constexpr const char* kDomainProbeEnabledKey = "domainProbeEnabled";

// SIGTERM and SIGINT still end the service, once the log lines waiting in the buffer are
// written out. The handler may only write to a pipe; a thread of its own does the rest.
void writeLogLinesBeforeTermination() {
    static int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC) != 0) return;
    std::thread([] {
        int signal = 0;
        while (::read(wake[0], &signal, sizeof signal) != static_cast<ssize_t>(sizeof signal)) {
            if (errno != EINTR) return;
        }
        flushLogLines();
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    }).detach();
    struct sigaction action {};
    action.sa_handler = [](int signal) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &signal, sizeof signal);
        errno = saved;
    };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void redirectOutputToErrorLog() {
    std::error_code ec;
    const fs::path folder = qan::paths::logs(kLogFolderName);
    fs::create_directories(folder, ec);
    // Bodies of IPC messages end up in this file: readable by this user only.
    int fd =
        ::open((folder / "servalo.err").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;  // start-up goes on with the inherited outputs
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    // The routing path logs several lines per message: they reach the file together.
    if (gatherLogLines(folder / "servalo.err.mmap")) writeLogLinesBeforeTermination();
}

void handOverDeviceIds() {
    auto& sentu = QANMacSentu::sharedInstance();
    auto& report = QANMacDataReport::sharedInstance();
    std::string q16 = sentu.getSentu();
    std::string q36 = sentu.getSentu36();
    if (!q16.empty() || !q36.empty()) report.setPelinO16(q16, q36);
    sentu.getSENTUWithBlock([](const std::string& sentu16, const std::string& sentu36) {
        QANMacDataReport::sharedInstance().setPelinO16(sentu16, sentu36);
    });
}

template <class... Args>
void run(const std::function<void(Args&...)>& slot, Args&... args) {
    if (slot) slot(args...);
}

}  // namespace

PublicKeyValueStore& servicePublicStore() {
    static TesselPublicStore store;
    return store;
}

int runService(const LaterServices& later) {
    redirectOutputToErrorLog();
    setLogThresholdFromEnvironment();
    QANMacLog::setupIsRelease(true, "servalo", kLogFolderName);
    QANMacTessel::setupIsRelease(true, std::string("servalo"), std::nullopt);
    run(later.installStoreVersionBundleHook);
    QANMacSentu::sharedInstance().setupWithAppKey(kAppKey, true);
    QANMacSentu::sharedInstance().preWarm();
    QANMacDataReport::sharedInstance().setupWithAppKey(kAppKey, true);
    run(later.applyStoreVersionToZiriz);
    handOverDeviceIds();

    // The message centre and what it starts.
    static IoLoop loop;
    static ProcessExitWatcher exits(loop);
    PublicKeyValueStore& publicStore = servicePublicStore();
    loop.start();

    AppLifecycleMonitor::Environment lifecycle;
    lifecycle.store = &publicStore;
    lifecycle.rollbackFolder =
        qan::paths::applicationSupport(store_bundle::kStoreBundleId) / "rollback";
    lifecycle.applicationsFolder = qan::paths::applications();
    lifecycle.isStoreRunning = [] { return ProcessUtils::sharedInstance().isQANMacRunning(); };
    lifecycle.launchStore = [] {
        ProcessUtils::sharedInstance().launchQANMacProcessWhenNotFound(false);
    };
    lifecycle.onMain = [](AppLifecycleMonitor::Task task) {
        qan::dispatch::mainQueue().async(std::move(task));
    };
    lifecycle.afterOneSecondOnMain = [](AppLifecycleMonitor::Task task) {
        qan::dispatch::after(std::chrono::seconds(1), qan::dispatch::mainQueue(), std::move(task));
    };
    lifecycle.watchExit = [](pid_t pid, std::function<void(pid_t)> ended) {
        exits.watch(pid, std::move(ended));
    };
#ifndef NDEBUG
    lifecycle.debugBuild = true;
#endif
    run(later.wireStoreLifecycle, lifecycle);
    static AppLifecycleMonitor monitor(lifecycle);
    ProcessUtils::sharedInstance().setStartedCallback(
        [](pid_t pid) { monitor.applicationDidLaunch(pid); });

    auto socket = qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
    if (!socket) {
        SERVALO_LOG(LogLevel::Error, "[UDS] %s", socket.error().c_str());
        return 1;
    }
    QANMessageCenter::Environment centreEnv;
    centreEnv.socketPath = socket.path().string();
    centreEnv.launchStoreInBackground = [] {
        ProcessUtils::sharedInstance().launchQANMacProcessWhenNotFound(true);
    };
    centreEnv.storeRegistered = [](pid_t pid) { monitor.applicationDidLaunch(pid); };
    run(later.wireMessageCenter, centreEnv);
    static QANMessageCenter center(loop, centreEnv);
    SERVALO_LOG(LogLevel::Info, "QANMessageCenter: %s",
                store_bundle::bundlePaths().front().string().c_str());
    run(later.startBundleWatch, center);
    switch (center.openSocketServer()) {
        case ServerSocketOutcome::AlreadyRunning:
            std::_Exit(0);
        case ServerSocketOutcome::Failed:
            std::_Exit(1);
        case ServerSocketOutcome::Listening:
            break;
    }
    QANMacTessel::setupIsRelease(true, std::string("com.velmora.qanmac.servalo"), std::nullopt);
    run(later.startServiceMessageHandler, center);
    monitor.startMonitoring();
    run(later.startLaunchTimer);
    run(later.startUpdateManager, center);
    // Everything that takes frames is in place now; peers that connected meanwhile waited in
    // the backlog, so none of their frames met a part that was not there yet.
    if (!center.startAccepting()) std::_Exit(1);

    run(later.startContextMenuLauncher);
    run(later.startHealthAgentLauncher);
    const bool domainProbe = publicStore.getBool(kDomainProbeEnabledKey, true);
    SERVALO_LOG(LogLevel::Info, "[QANTicketHTTPServer] 域名探测开关: %s",
                domainProbe ? "开启" : "关闭");
    if (domainProbe) run(later.startTicketServer);
    run(later.startHeartbeatReporting);
    run(later.startLongLink, center);

    qan::dispatch::mainLoop().run();
    return 0;
}

}  // namespace servalo
