#include "qan_engine/app_runner.h"

#include <csignal>
#include <vector>

#include "qan/process/detached.h"
#include "qan/process/proc_query.h"
#include "qan_engine/tool_lookup.h"

namespace qan_engine {

AppRunner::AppRunner(std::filesystem::path logFolder) : logFolder_(std::move(logFolder)) {}

AppRunner::~AppRunner() { stopAll(); }

AppRunner::Started AppRunner::startUnderWine(const std::string& packageName,
                                             const std::filesystem::path& program) {
    Started started;
    {
        // A repeated start (the shortcut asks again after a reconnection) keeps the running one.
        std::lock_guard lock(mutex_);
        auto found = running_.find(packageName);
        if (found != running_.end() && qan::process::isRunning(found->second)) {
            started.ok = true;
            started.pid = found->second;
            return started;
        }
    }
    const std::optional<std::filesystem::path> wine = findTool("wine");
    if (!wine) {
        started.toolMissing = true;
        started.error = "缺少工具 wine：未安装 wine，无法运行 " + program.string();
        return started;
    }
    std::error_code ignored;
    std::filesystem::create_directories(logFolder_, ignored);
    // The package name came over the wire: keep it out of the path's structure.
    std::string logName = packageName;
    for (char& c : logName)
        if (c == '/') c = '_';
    const std::filesystem::path log = logFolder_ / (logName + ".log");
    const qan::process::DetachedResult result = qan::process::startDetached(
        {wine->string(), program.string()}, {.stdoutFile = log, .stderrFile = log});
    if (!result.ok) {
        started.error = "wine 启动失败: " + result.error;
        return started;
    }
    std::lock_guard lock(mutex_);
    running_[packageName] = result.pid;
    started.ok = true;
    started.pid = result.pid;
    return started;
}

bool AppRunner::stop(const std::string& packageName) {
    pid_t pid = -1;
    {
        std::lock_guard lock(mutex_);
        auto found = running_.find(packageName);
        if (found == running_.end()) return false;
        pid = found->second;
        running_.erase(found);
    }
    if (!qan::process::isRunning(pid)) return false;
    return ::kill(pid, SIGTERM) == 0;
}

void AppRunner::stopAll() {
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, pid] : running_) names.push_back(name);
    }
    for (const std::string& name : names) stop(name);
}

}  // namespace qan_engine
