#include "StorvaneDownloadButton/QANLocalInstall.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "StoreLog.h"

namespace {

constexpr const char* kTag = "[LocalInstall]";

std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

bool QANLocalPackageTypeUtils::isSupportedExtension(const std::string& extension) {
    return extension == "apk" || extension == "exe" || extension == "lnk" || extension == "msi" ||
           extension == "wap";
}

QANLocalPackageType QANLocalPackageTypeUtils::packageTypeFromPath(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == "apk") return QANLocalPackageType::Apk;
    if (extension == "exe") return QANLocalPackageType::Exe;
    if (extension == "lnk") return QANLocalPackageType::Lnk;
    if (extension == "msi") return QANLocalPackageType::Msi;
    if (extension == "wap") return QANLocalPackageType::Wap;
    return QANLocalPackageType::Unknown;
}

std::string QANLocalPackageTypeUtils::displayNameForType(QANLocalPackageType type) {
    switch (type) {
        case QANLocalPackageType::Apk:
            return "APK";
        case QANLocalPackageType::Exe:
            return "EXE";
        case QANLocalPackageType::Lnk:
            return "LNK";
        case QANLocalPackageType::Msi:
            return "MSI";
        case QANLocalPackageType::Wap:
            return "WAP";
        case QANLocalPackageType::Unknown:
            break;
    }
    return "未知";
}

QANLocalInstallHandler& QANLocalInstallHandler::sharedInstance() {
    static QANLocalInstallHandler handler;
    return handler;
}

void QANLocalInstallHandler::handleOpenLocalPackageFile(const std::string& path) {
    STORE_LOG_INFO(kTag, "local package opened, install not built yet: %@", path.c_str());
}

void QANLocalInstallHandler::handleInstallFileWithParams(const nlohmann::json& parameters) {
    STORE_LOG_INFO(kTag, "local install requested, install not built yet: %@",
                   parameters.dump().c_str());
}

QANLocalInstallWindowController& QANLocalInstallWindowController::sharedController() {
    static QANLocalInstallWindowController controller;
    return controller;
}

void QANLocalInstallWindowController::showLocalInstallWindow() {
    STORE_LOG_INFO(kTag, "showLocalInstallWindow: the window is not built yet");
}

void QANLocalInstallWindowController::hideLocalInstallWindow() {
    STORE_LOG_INFO(kTag, "hideLocalInstallWindow");
}
