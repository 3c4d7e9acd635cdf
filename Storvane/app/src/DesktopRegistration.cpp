#include "StorvaneApp/DesktopRegistration.h"

#include "KestromApps/QANAppBundle.h"
#include "StorvaneApp/InstallLog.h"
#include "StorvaneCore/QANMainBundle.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"
#include "qan/process/detached.h"

namespace fs = std::filesystem;

namespace {

// The store's icon in the bundle's resources, largest first.
std::optional<fs::path> bundleIcon(const fs::path& bundle) {
    for (const char* name : {"AppIcon.png", "AppIcon256.png"}) {
        const fs::path icon = bundle / "Contents" / "Resources" / name;
        std::error_code ec;
        if (fs::is_regular_file(icon, ec)) return icon;
    }
    return std::nullopt;
}

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        std::error_code ec;
        if (!folder.empty() && fs::is_regular_file(fs::path(folder) / tool, ec)) return true;
        if (colon == std::string::npos) break;
        rest = rest.substr(colon + 1);
    }
    return false;
}

}  // namespace

fs::path DesktopRegistration::entryPath() { return qan::paths::desktopEntries() / kEntryName; }

std::optional<std::string> DesktopRegistration::execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += '\\';
                quoted += c;
                break;
            case '\\':
                // Escaped once for the quoting and once more for the entry's string value.
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

std::optional<std::string> DesktopRegistration::entryText(const fs::path& bundle,
                                                          const std::string& name) {
    const std::optional<std::string> exec =
        execArgument(QANAppBundle(bundle).executablePath().string());
    if (!exec) return std::nullopt;
    std::string cleanName;
    for (char c : name) cleanName += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           cleanName +
           "\n"
           "Exec=" +
           *exec +
           " %u\n"
           "Icon=" +
           std::string(kIconName) +
           "\n"
           "Terminal=false\n"
           "StartupNotify=true\n"
           "Categories=System;PackageManager;\n"
           "MimeType=x-scheme-handler/qan;x-scheme-handler/pavlow;\n";
}

bool DesktopRegistration::registerBundle(const fs::path& bundle, std::string& error) {
    QANMainBundle info(bundle);
    std::string name = info.stringForInfoKey("CFBundleDisplayName")
                           .value_or(info.stringForInfoKey("CFBundleName").value_or("Qandor"));
    const std::optional<std::string> text = entryText(bundle, name);
    if (!text) {
        error = "the executable path cannot be written into a desktop entry";
        return false;
    }
    if (const auto icon = bundleIcon(bundle)) {
        const fs::path target = qan::paths::icons(256) / (std::string(kIconName) + ".png");
        std::string bytes, readError;
        if (qan::fileio::readWholeFile(*icon, bytes, readError) == qan::fileio::ReadOutcome::Read) {
            std::string iconError;
            if (!qan::fileio::writeFileAtomically(target, bytes, iconError, {.mode = 0644})) {
                installLog("图标写入失败（非致命）: %s", iconError.c_str());
            }
        }
    }
    if (!qan::fileio::writeFileAtomically(entryPath(), *text, error, {.mode = 0644})) return false;
    if (onPath("update-desktop-database")) {
        // In the background: the install does not wait for the desktop's cache.
        auto started = qan::process::startDetached(
            {"update-desktop-database", qan::paths::desktopEntries().string()});
        installLog("update-desktop-database %s", started.ok ? "已启动" : started.error.c_str());
    }
    return true;
}
