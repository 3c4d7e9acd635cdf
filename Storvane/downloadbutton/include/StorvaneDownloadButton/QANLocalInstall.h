#pragma once
// Local package files (APK, EXE, LNK, MSI, WAP) that the user opens with the store: their
// kinds, the handler that installs them and the local-install window.
//
//   if (QANLocalPackageTypeUtils::isSupportedExtension("apk")) ...
//   QANLocalPackageType type = QANLocalPackageTypeUtils::packageTypeFromPath("/x/Game.EXE");
//   QANLocalInstallHandler::sharedInstance().handleOpenLocalPackageFile("/x/Game.exe");
//
// Installing local packages comes with the download button subsystem; until then the handler
// and the window only log what they were asked. Any thread may call.

#include <string>

#include <nlohmann/json.hpp>

enum class QANLocalPackageType { Unknown, Apk, Exe, Lnk, Msi, Wap };

class QANLocalPackageTypeUtils {
  public:
    // `extension` in lower case, without the dot.
    static bool isSupportedExtension(const std::string& extension);
    // From the path's extension in any letter case.
    static QANLocalPackageType packageTypeFromPath(const std::string& path);
    static std::string displayNameForType(QANLocalPackageType type);
};

class QANLocalInstallHandler {
  public:
    static QANLocalInstallHandler& sharedInstance();

    void handleOpenLocalPackageFile(const std::string& path);
    // Route parameters (raw, as the route received them).
    void handleInstallFileWithParams(const nlohmann::json& parameters);
};

class QANLocalInstallWindowController {
  public:
    static QANLocalInstallWindowController& sharedController();

    void showLocalInstallWindow();
    void hideLocalInstallWindow();
};
