#pragma once
// Imports the porting toolkit's graphics libraries from its disk image into a component folder
// of the Windows engine, and lists and removes imported components.
//
//   auto& gptk = QANGPTKManager::sharedManager();
//   gptk.importFromDMG(imagePath, /*overwrite=*/false,
//                      [](const std::optional<QANGPTKComponent>& c, const QANGPTKError& e) {
//                          if (e) show(e.error.message); else use(c->installPath);
//                      });                                  // on the main queue
//   for (const QANGPTKComponent& c : gptk.installedComponents()) list(c.displayName);
//
// A disk image is an already extracted folder: "mounting" it opens that folder read-only in
// place, and the inner image is a folder inside it. Two imports of the same version share the
// temporary and backup folders, so callers run one import at a time.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KestromApps/QANGPTKComponent.h"
#include "KestromApps/QANGPTKError.h"
#include "qan/dispatch/queue.h"

inline constexpr const char* QANGPTKComponentsDidChangeNotification =
    "QANGPTKComponentsDidChangeNotification";

class QANGPTKManager {
  public:
    using Completion =
        std::function<void(const std::optional<QANGPTKComponent>&, const QANGPTKError&)>;

    static QANGPTKManager& sharedManager();

    // Imports run on `work`; completions and the change notification on `main`. Both queues
    // must outlive the manager's work.
    QANGPTKManager(qan::dispatch::Queue& work, qan::dispatch::Queue& main);
    QANGPTKManager(const QANGPTKManager&) = delete;
    QANGPTKManager& operator=(const QANGPTKManager&) = delete;

    static std::filesystem::path componentsRootDirectory();
    static std::string componentIdForVersion(const std::string& version);
    static std::string displayNameForVersion(const std::string& version);
    static std::filesystem::path installPathForVersion(const std::string& version);

    // Sorted by version in ascending numeric order; a root that cannot be listed gives none.
    std::vector<QANGPTKComponent> installedComponents() const;
    bool hasComponentForVersion(const std::string& version) const;
    bool removeComponentWithId(const std::string& componentId, QANGPTKError* error);
    void importFromDMG(const std::string& dmgPath, bool overwrite, Completion completion);
    // Posts QANGPTKComponentsDidChangeNotification with this manager as object, on `main`.
    void postChangeNotification();

    std::optional<QANGPTKComponent> _importFromDMGSync(const std::string& dmgPath, bool overwrite,
                                                       QANGPTKError* error);
    // The inner image inside a mounted outer image, and its version.
    static bool _locateInnerDmgAt(const std::filesystem::path& mount,
                                  std::filesystem::path* innerDmgPath, std::string* version,
                                  QANGPTKError* error);
    static bool _validateGPTKLayoutAt(const std::filesystem::path& mount, QANGPTKError* error);
    static bool _installFromInnerMount(const std::filesystem::path& mount,
                                       const std::string& version,
                                       const std::filesystem::path& destDir, QANGPTKError* error);

  private:
    std::optional<QANGPTKComponent> importFromOuterMount(const std::filesystem::path& outer,
                                                         bool overwrite, QANGPTKError* error);

    qan::dispatch::Queue& work_;
    qan::dispatch::Queue& main_;
};

// Opens an extracted disk image read-only; the mounted root is the image folder itself.
// Error 1004 when the image is not a folder that can be read.
bool MountDmgReadOnly(const std::filesystem::path& image, std::filesystem::path* mountPoint,
                      QANGPTKError* error);
