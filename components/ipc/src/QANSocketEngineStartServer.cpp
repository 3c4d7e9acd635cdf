#include <exception>
#include <string>

#include "../QANSocketClient/src/engine_log.h"
#include "Piplet/ServerInstaller.h"
#include "QANSocketClient/QANSocketEngine.h"

using namespace piplet;

void QANSocketEngine::startServer(const std::string& plistPath, const std::string& serverPath) {
    ENGINE_LOG(kLogInfo, "启动服务器, plist路径: %s, 服务器路径: %s", plistPath.c_str(),
               serverPath.c_str());
    // A parent-folder step could point the service at anything outside the product.
    if (serverPath.empty() || serverPath.find("..") != std::string::npos) {
        ENGINE_LOG(kLogError, "无效的服务器路径");
        return;
    }
    setServerPath(serverPath);
    try {
        if (!isLaunchAgentsWritable()) {
            ENGINE_LOG(kLogWarn, "LaunchAgents 目录不可写，直接使用 NSTask 方式启动");
            setUseTaskFallback(true);
            startServerWithTask(serverPath);
            return;
        }
        installServer(plistPath, serverPath);
        ENGINE_LOG(kLogInfo, "服务器启动命令已执行");
    } catch (const std::exception& e) {
        ENGINE_LOG(kLogError, "启动服务器异常: %s", e.what());
    }
}
