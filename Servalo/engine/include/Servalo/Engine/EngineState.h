#pragma once
// What the engine routing and the engine life rules share: the shortcut processes linked to
// each engine and the Windows engine's quit and start flags. Read and changed under `mutex`,
// which is never held while calling out.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace servalo::engine {

struct EngineState {
    mutable std::mutex mutex;
    // Shortcut role → pid (as received) of the process whose `startApp` went through.
    std::map<std::string, std::optional<int64_t>> wineActiveShortcuts;
    std::map<std::string, std::optional<int64_t>> engineActiveShortcuts;
    bool wineHadStartedApp = false;
    bool wineIsQuitting = false;
    int32_t wineQuitExcludePid = 0;
    std::string androidStartReportUUID;

    std::map<std::string, std::optional<int64_t>>& activeShortcuts(const std::string& engineRole) {
        return engineRole == "wine" ? wineActiveShortcuts : engineActiveShortcuts;
    }
};

}  // namespace servalo::engine
