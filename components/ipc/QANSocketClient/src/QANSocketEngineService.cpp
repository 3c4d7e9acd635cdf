#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "QANSocketClient/QANSocketEngine.h"
#include "QANSocketClient/testing/SharedEngineReset.h"
#include "engine_log.h"
#include "qan/paths/paths.h"

using namespace piplet;

bool QANSocketEngine::startWithTask(const std::string& path) {
    return starter_.startWithTask && starter_.startWithTask(path);
}

bool QANSocketEngine::ensureServiceRunning() {
    const std::string path = serverPath();
    ENGINE_LOG(kLogInfo, "确保服务正在运行, useTaskFallback=%d, serverPath=%s",
               useTaskFallback() ? 1 : 0, path.c_str());
    if (useTaskFallback()) {
        if (path.empty()) {
            ENGINE_LOG(kLogError, "NSTask 模式但 serverPath 为空，无法启动服务");
            return false;
        }
        const bool started = startWithTask(path);
        ENGINE_LOG(kLogInfo, "NSTask 启动服务%s", started ? "成功" : "失败");
        return started;
    }
    bool result = starter_.startLaunchAgent && starter_.startLaunchAgent();
    if (!result) {
        ENGINE_LOG(kLogWarn, "launchd 启动失败，尝试 NSTask 兜底");
        const std::string fallback =
            starter_.defaultServerPath ? starter_.defaultServerPath() : std::string();
        setServerPath(fallback);
        if (!fallback.empty()) {
            ENGINE_LOG(kLogWarn, "获得了serverPath的路径，NSTask兜底启动");
            result = startWithTask(fallback);
        }
    }
    ENGINE_LOG(kLogInfo, "ensureServiceRunning 结果: %d", result ? 1 : 0);
    return result;
}

namespace {

QANSocketEngine* makeSharedEngine() {
    const std::string name = "qanMac." + std::to_string(getuid()) + ".socket";
    const qan::paths::SocketPath socket = qan::paths::socketPath(name);
    if (!socket) {
        // A cut-off path could name another socket; an empty one simply never connects.
        ENGINE_LOG(kLogError, "连接服务器失败: %s", socket.error().c_str());
    }
    return new QANSocketEngine(socket ? socket.path().string() : std::string());
}

// Never destroyed in a program: handlers and callbacks may still run while the process exits.
// Only a test program's reset replaces it.
struct SharedEngine {
    std::mutex making;
    std::atomic<QANSocketEngine*> engine{nullptr};
};

SharedEngine& sharedEngine() {
    static auto* const shared = new SharedEngine();
    return *shared;
}

}  // namespace

QANSocketEngine& getSharedQANSocketEngineInstance() {
    SharedEngine& shared = sharedEngine();
    if (QANSocketEngine* engine = shared.engine.load(std::memory_order_acquire)) return *engine;
    std::lock_guard lock(shared.making);
    QANSocketEngine* engine = shared.engine.load(std::memory_order_relaxed);
    if (engine == nullptr) {
        engine = makeSharedEngine();
        shared.engine.store(engine, std::memory_order_release);
    }
    return *engine;
}

void piplet::testing::resetSharedEngine() {
    SharedEngine& shared = sharedEngine();
    std::unique_ptr<QANSocketEngine> engine;
    {
        std::lock_guard lock(shared.making);
        engine.reset(shared.engine.exchange(nullptr));
    }
    if (engine) engine->disconnect();
}
