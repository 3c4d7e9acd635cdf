#include "DiagnosticLogLocations.h"

#include <cstdlib>

#include "KestromBase/QANDirectory.h"
#include "KestromDiagnose/QANDiagnosticLog.h"
#include "qan/paths/paths.h"

namespace diagnose {

std::filesystem::path LogLocations::engineLogFolder() const {
    return *logs / "com.velmora.qanmac.engine/com.velmora.qanmac.engine";
}

std::filesystem::path LogLocations::wineLogFolder() const {
    return *logs / "com.velmora.qanmac.wine.engine/com.velmora.qanmac.wine.engine";
}

std::filesystem::path LogLocations::productLogFolder() const {
    return *logs / "com.velmora.qanmac";
}

std::filesystem::path LogLocations::installationLog() const {
    return productLogFolder() / "QANInstallation.log";
}

std::filesystem::path LogLocations::serviceErrorFile() const {
    return productLogFolder() / "servalo.err";
}

std::filesystem::path LogLocations::serviceLogFolder() const {
    return productLogFolder() / "QANAppNoBundleId" / "log_servalo";
}

LogLocations LogLocations::current() {
    LogLocations locations;
    if (std::optional<std::string> logs = QANDiagnosticLog::getLogsDirectoryPath()) {
        locations.logs = *logs;
    }
    locations.engineRootFromAppSupport = QANDirectory::getEngineApplicationSupportDir();
    const char* home = std::getenv("HOME");
    if (home && *home) {
        locations.engineRootFromHome = locations.engineRootFromAppSupport;
    }
    return locations;
}

std::vector<std::string> fixedLogFiles() {
    return {(qan::paths::tmp() / "qan_mac.log").string(),
            (qan::paths::tmp() / "servalo.err").string(),
            (qan::paths::shared() / "Unmoor.log").string()};
}

}  // namespace diagnose
