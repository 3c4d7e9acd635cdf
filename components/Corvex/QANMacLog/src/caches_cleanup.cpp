// One-time removal of the loggers' folders from their former place under Caches.
#include <filesystem>
#include <system_error>
#include <vector>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "QANMacLog/QANMacLog.h"
#include "log_manager.h"
#include "qan/defaults/defaults.h"
#include "qan/dispatch/after.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCleanupDoneKey[] = "QANMacLog_CachesCleanup_Done_v1";

bool cleanupDone() {
    auto loaded = qan::defaults::Defaults::load(qanmaclog::standardDefaultsDomain());
    if (!loaded) return false;
    auto it = loaded.value().find(kCleanupDoneKey);
    if (it == loaded.value().end()) return false;
    const bool* done = it->second.get<bool>();
    return done != nullptr && *done;
}

void markCleanupDone() {
    const std::string domain = qanmaclog::standardDefaultsDomain();
    auto loaded = qan::defaults::Defaults::load(domain);
    if (!loaded) {
        ghos::printConsoleLine("[QANMacLog][ERROR] 无法读取用户设置: " + loaded.error());
        return;
    }
    auto values = loaded.value();
    values[kCleanupDoneKey] = true;
    if (auto saved = qan::defaults::Defaults::save(domain, values); !saved) {
        ghos::printConsoleLine("[QANMacLog][ERROR] 无法保存用户设置: " + saved.error());
    }
}

qan::dispatch::SerialQueue& lowPriorityQueue() {
    // Never destroyed: the delayed removal may be pending while the process exits.
    static auto* queue = new qan::dispatch::SerialQueue("com.velmora.qan.mac.log.cleanup");
    return *queue;
}

void removeFormerDirectories() {
    ghos::printConsoleLine("[QANMacLog][INFO] 开始检查并清理旧日志目录...");
    if (qan::paths::cacheHome().empty()) {
        ghos::printConsoleLine("[QANMacLog][WARN] 无法获取Caches目录路径");
        return;
    }
    auto& m = qanmaclog::manager();
    std::vector<std::string> former;
    m.queue.sync([&] {
        for (auto& [identifier, logger] : m.registry) {
            const std::string path = QANMacLog::buildLogPathWithBaseDirectory(
                QANMacLogBaseDirectory::Caches, "", logger->destDictName(),
                logger->logDirIdentifier());
            std::error_code ec;
            if (fs::exists(fs::symlink_status(path, ec))) former.push_back(path);
        }
    });
    unsigned long removed = 0;
    for (const auto& path : former) {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
        fs::remove_all(path, ec);
        if (ec) {
            ghos::printConsoleLine("[QANMacLog][ERROR] 清理旧日志目录失败: " + path +
                                   ", error: " + ec.message());
        } else {
            ++removed;
            ghos::printConsoleLine("[QANMacLog][INFO] 成功清理旧日志目录: " + path);
        }
    }
    if (removed > 0) {
        ghos::printConsoleLine("[QANMacLog][INFO] 清理完成，共清理 " + std::to_string(removed) +
                               " 个目录");
    }
    if (former.empty()) ghos::printConsoleLine("[QANMacLog][INFO] 未找到需要清理的旧日志目录");
    markCleanupDone();
}

}  // namespace

void QANMacLog::cleanupOldCachesDirectoryIfNeeded(std::chrono::milliseconds delay) {
    if (cleanupDone()) {
        ghos::printConsoleLine("[QANMacLog][INFO] 旧日志目录已清理过，跳过");
        return;
    }
    qan::dispatch::after(delay, lowPriorityQueue(), [] { removeFormerDirectories(); });
}
