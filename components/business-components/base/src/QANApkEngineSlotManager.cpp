#include "KestromBase/QANApkEngineSlotManager.h"

#include <filesystem>
#include <system_error>

#include "KestromBase/QANDirectory.h"
#include "KestromLog.h"
#include "StandardDefaults.h"
#include "StandardizedPath.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "QANApkEngineSlotManager";

}  // namespace

QANApkEngineSlotManager& QANApkEngineSlotManager::sharedManager() {
    static QANApkEngineSlotManager manager;
    return manager;
}

std::vector<QANApkEngineSlot> QANApkEngineSlotManager::allSlots() {
    return {QANApkEngineSlotStable, QANApkEngineSlotGrey};
}

QANApkEngineSlot QANApkEngineSlotManager::activeSlot() const {
    auto stored = kestrom::detail::readStandardDefaultsText(kQANApkEngineActiveSlotKey);
    return stored && *stored == "grey" ? QANApkEngineSlotGrey : QANApkEngineSlotStable;
}

void QANApkEngineSlotManager::setActiveSlot(QANApkEngineSlot slot) {
    const QANApkEngineSlot from = activeSlot();
    const QANApkEngineSlot to =
        slot == QANApkEngineSlotGrey ? QANApkEngineSlotGrey : QANApkEngineSlotStable;
    if (to == from) {
        KESTROM_LOG_INFO(kTag, "[Slot] activeSlot未变化，忽略：%@", slotNameForSlot(to).c_str());
        return;
    }
    std::string failure;
    if (!kestrom::detail::writeStandardDefaultsText(kQANApkEngineActiveSlotKey, slotNameForSlot(to),
                                                    failure)) {
        KESTROM_LOG_ERROR(kTag, "[Slot] activeSlot %@ -> %@ write failed: %@",
                          slotNameForSlot(from).c_str(), slotNameForSlot(to).c_str(),
                          failure.c_str());
        return;
    }
    KESTROM_LOG_INFO(kTag, "[Slot] activeSlot %@ -> %@，enginePath=%@",
                     slotNameForSlot(from).c_str(), slotNameForSlot(to).c_str(),
                     enginePathForSlot(to).c_str());
    qan::dispatch::mainQueue().async([this, from, to] {
        qan::notify::NotificationCenter::defaultCenter().post(
            kQANApkEngineActiveSlotDidChangeNotification, this,
            {{"fromSlot", std::to_string(from)}, {"toSlot", std::to_string(to)}});
    });
}

bool QANApkEngineSlotManager::isGreySlotActive() const {
    return activeSlot() == QANApkEngineSlotGrey;
}

std::string QANApkEngineSlotManager::engineDirForSlot(QANApkEngineSlot slot) const {
    return QANDirectory::getMarketApplicationSupportDir() +
           (slot == QANApkEngineSlotGrey ? "/QANEngineDownload_grey" : "/QANEngineDownload");
}

std::string QANApkEngineSlotManager::enginePathForSlot(QANApkEngineSlot slot) const {
    return engineDirForSlot(slot) + "/qan_mac.app";
}

std::string QANApkEngineSlotManager::slotNameForSlot(QANApkEngineSlot slot) {
    return slot == QANApkEngineSlotGrey ? "grey" : "stable";
}

std::optional<QANApkEngineSlot> QANApkEngineSlotManager::slotForEnginePath(
    const std::string& path) const {
    if (path.empty()) return std::nullopt;
    const std::string standardized = kestrom::detail::standardizedPath(path);
    for (QANApkEngineSlot slot : allSlots()) {
        // The trailing "/" keeps "QANEngineDownload" from matching "QANEngineDownload_grey".
        const std::string folder = kestrom::detail::standardizedPath(engineDirForSlot(slot)) + "/";
        if (standardized.rfind(folder, 0) == 0) return slot;
    }
    return std::nullopt;
}

bool QANApkEngineSlotManager::removeEngineDirForSlot(QANApkEngineSlot slot, QANError* error) {
    const std::string name = slotNameForSlot(slot);
    if ((slot == QANApkEngineSlotGrey) == isGreySlotActive()) {
        const std::string message = "拒绝删除当前激活槽(" + name + ")的引擎，请先切换到另一个槽位";
        KESTROM_LOG_ERROR(kTag, "[Slot] %@", message.c_str());
        if (error) *error = QANError{kQANApkEngineSlotErrorDomain, -1, message};
        return false;
    }
    const std::string dir = engineDirForSlot(slot);
    std::error_code ec;
    if (fs::symlink_status(dir, ec).type() == fs::file_type::not_found) {
        KESTROM_LOG_INFO(kTag, "[Slot] 引擎目录不存在，无需清理：%@", dir.c_str());
        return true;
    }
    fs::remove_all(dir, ec);
    const bool removed = !ec;
    KESTROM_LOG_INFO(kTag, "[Slot] 清理引擎目录 slot=%@ removed=%d dir=%@ error=%@", name.c_str(),
                     removed ? 1 : 0, dir.c_str(), removed ? "(null)" : ec.message().c_str());
    if (!removed && error) *error = QANError{ec.category().name(), ec.value(), ec.message()};
    return removed;
}
