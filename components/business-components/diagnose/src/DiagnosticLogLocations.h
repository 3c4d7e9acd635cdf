#pragma once
// Where the product's programs and engines leave their logs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace diagnose {

struct LogLocations {
    // Absent when there is no Logs folder.
    std::optional<std::filesystem::path> logs;
    // Absent without HOME.
    std::optional<std::filesystem::path> engineRootFromHome;
    std::filesystem::path engineRootFromAppSupport;

    std::filesystem::path engineLogFolder() const;
    std::filesystem::path wineLogFolder() const;
    std::filesystem::path productLogFolder() const;
    std::filesystem::path installationLog() const;
    std::filesystem::path serviceErrorFile() const;
    std::filesystem::path serviceLogFolder() const;

    static LogLocations current();
};

// "/tmp/qan_mac.log", "/tmp/servalo.err", "/Users/Shared/Unmoor.log" in their Linux places.
std::vector<std::string> fixedLogFiles();

}  // namespace diagnose
