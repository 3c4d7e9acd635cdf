#include <string>
#include <unistd.h>

#include "QANSocketClient/QANSocketEngine.h"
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

QANSocketEngine& getSharedQANSocketEngineInstance() {
    // Never destroyed: handlers and callbacks may still run while the process exits.
    static QANSocketEngine* const engine = [] {
        const std::string name = "qanMac." + std::to_string(getuid()) + ".socket";
        const qan::paths::SocketPath socket = qan::paths::socketPath(name);
        if (!socket) {
            // A cut-off path could name another socket; an empty one simply never connects.
            ENGINE_LOG(kLogError, "连接服务器失败: %s", socket.error().c_str());
        }
        return new QANSocketEngine(socket ? socket.path().string() : std::string());
    }();
    return *engine;
}
