#pragma once
// Starts the uninstaller "Unmoor" once the store bundle is gone and the store is not running.
//
//   servalo::helpers::Uninstaller uninstaller(servalo::helpers::Uninstaller::defaultEnvironment());
//   uninstaller.uninstallApp();   // any thread; the work runs on the main queue
//
// Each call checks afresh, so repeated events start another uninstaller only while the store
// is still gone. The uninstaller lives in a folder the user can write to, so it is run only
// when it is the product's own installed program.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qan/dispatch/queue.h"

namespace servalo::helpers {

class Uninstaller {
  public:
    struct Environment {
        std::vector<std::filesystem::path> storeBundles;
        std::filesystem::path uninstallerPath;
        std::function<bool()> isStoreRunning;
        // Whether the program may be run; the reason when not.
        std::function<bool(const std::string& path, std::string* reason)> isOwnProgram;
        // Runs argv and waits; false with the reason when it could not be started.
        std::function<bool(const std::vector<std::string>& argv, std::string* error)> runAndWait;
        // Starts argv without waiting; false with the reason when it could not be started.
        std::function<bool(const std::vector<std::string>& argv, std::string* error)> startDetached;
        qan::dispatch::Queue* mainQueue = nullptr;
    };

    // The product's paths and processes.
    static Environment defaultEnvironment();
    // <first application support folder>/com.velmora.qanmac/helper/Unmoor.
    static std::filesystem::path uninstallerPath();

    explicit Uninstaller(Environment environment);

    void uninstallApp();

  private:
    void uninstallOnMain();

    Environment env_;
};

}  // namespace servalo::helpers
