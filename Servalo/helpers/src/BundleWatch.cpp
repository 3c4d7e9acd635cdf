#include "Servalo/Helpers/BundleWatch.h"

#include <system_error>

#include "Servalo/ServaloLog.h"
#include "Servalo/service_messages.h"

namespace servalo::helpers {

namespace {

bool existsNow(const std::filesystem::path& path) {
    std::error_code ec;
    // A dangling symbolic link still occupies the name, so it counts as present.
    return std::filesystem::symlink_status(path, ec).type() !=
               std::filesystem::file_type::not_found &&
           !ec;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

BundleWatch::BundleWatch(Environment environment) : env_(std::move(environment)) {}

bool BundleWatch::isStoreBundlePath(const std::filesystem::path& path) const {
    for (const auto& bundle : env_.storeBundles)
        if (path.lexically_normal() == bundle.lexically_normal()) return true;
    return false;
}

bool BundleWatch::anyStoreBundleExists() const {
    for (const auto& bundle : env_.storeBundles)
        if (existsNow(bundle)) return true;
    return false;
}

void BundleWatch::handleEvent(const std::string& path, std::size_t index, uint32_t flags,
                              uint64_t eventId) {
    const auto id = static_cast<unsigned long long>(eventId);
    if (path.empty()) {
        SERVALO_LOG(LogLevel::Info, "[FSEvent] path 为空 index=%zu flags=0x%x eventId=%llu", index,
                    flags, id);
        return;
    }
    SERVALO_LOG(LogLevel::Info, "[FSEvent] path=%s index=%zu flags=0x%x eventId=%llu", path.c_str(),
                index, flags, id);
    const std::filesystem::path changed(path);
    if (isStoreBundlePath(changed)) {
        if (!anyStoreBundleExists()) {
            SERVALO_LOG(LogLevel::Info, "[FSEvent] 主应用已删除，触发整包卸载 path=%s",
                        path.c_str());
            if (env_.uninstallApp) env_.uninstallApp();
        }
        return;
    }
    const std::string prefix = env_.shortcutFolder.string() + "/";
    if (env_.shortcutFolder.empty() || path.compare(0, prefix.size(), prefix) != 0) return;
    if (!endsWith(path, ".app") || existsNow(changed)) return;
    const std::string name = changed.stem().string();
    SERVALO_LOG(LogLevel::Info, "[FSEvent] 快捷方式已删除 shortcutName=%s path=%s", name.c_str(),
                path.c_str());
    handleShortcutUninstallEventWithShortcutName(name);
}

void BundleWatch::handleShortcutUninstallEventWithShortcutName(const std::string& shortcutName) {
    SERVALO_LOG(LogLevel::Info, "[ShortcutUninstall] 直接下发 shortcutName=%s",
                shortcutName.c_str());
    sendShortcutUninstallEventWithShortcutName(shortcutName);
}

void BundleWatch::sendShortcutUninstallEventWithShortcutName(const std::string& shortcutName) {
    const auto message = shortcutUninstallEvent(shortcutName);
    std::string bytes;
    try {
        bytes = message.dump();
    } catch (const nlohmann::json::exception& e) {
        SERVALO_LOG(LogLevel::Error, "[ShortcutUninstall] 序列化失败 shortcutName=%s error=%s",
                    shortcutName.c_str(), e.what());
        return;
    }
    SERVALO_LOG(LogLevel::Info, "[ShortcutUninstall] 发送事件给商店 shortcutName=%s",
                shortcutName.c_str());
    if (env_.deliverToStore) env_.deliverToStore(message, bytes);
}

nlohmann::json BundleWatch::shortcutUninstallEvent(const std::string& shortcutName) {
    auto message = messages::serviceEventToStore("shortcutUninstall");
    message["info"] = {{"shortcutName", shortcutName}};
    return message;
}

}  // namespace servalo::helpers
