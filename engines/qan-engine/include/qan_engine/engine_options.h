#pragma once
// The command line of qan-engine, the stand-in for the Android and Windows engines.
//
//   qan_engine::ParsedOptions parsed = qan_engine::parseEngineOptions({"--role", "wine"});
//   if (!parsed.options) { fputs(parsed.error.c_str(), stderr); return 2; }
//
// Flags (every scripting flag is for tests; without them the engine behaves normally):
//   --role engine|wine         the IPC role to join under (required)
//   --socket PATH              the service's socket (default: the per-user socket)
//   --data-dir DIR             where the install record lives (default: the engine's
//                              Application Support folder)
//   -reportUUID ID             the start session id, sent back in the ready broadcast
//   --connect-timeout-ms N     how long to keep trying to reach the service (default 30000)
//   --ready-delay-ms N         pause between registering and the ready broadcast (default 0)
//   --heartbeat-ms N           period of the Android engine's heartbeat (default 10000)
//   --delay ACTION=MS          wait before handling ACTION (repeatable)
//   --fail ACTION=CODE[:TEXT]  answer ACTION with error CODE instead of handling it (repeatable)
//   --not-ready                never announce readiness
//   --no-heartbeat             send no heartbeat
//   --no-answer                read requests but never answer them
//   --silent                   --no-heartbeat and --no-answer together
//   --crash-after N            die by SIGKILL on the N-th message handled (0: never)
//   --log-stderr               log lines to standard error instead of the log files
//   --log-level info|warn      the lowest level logged (default info)

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qan_engine {

enum class Role { Engine, Wine };

// "engine" or "wine": the role's name on the IPC.
std::string_view roleName(Role role);

struct ScriptedFailure {
    int64_t code = 0;
    std::string text;
};

struct EngineOptions {
    Role role = Role::Engine;
    std::string socketPath;
    std::filesystem::path dataDir;
    std::string reportUUID;
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds readyDelay{0};
    std::chrono::milliseconds heartbeatInterval{10000};
    std::map<std::string, std::chrono::milliseconds> delays;
    std::map<std::string, ScriptedFailure> failures;
    bool notReady = false;
    bool noHeartbeat = false;
    bool noAnswer = false;
    int64_t crashAfter = 0;
    bool logToStderr = false;
    bool quietLog = false;
};

struct ParsedOptions {
    std::optional<EngineOptions> options;
    std::string error;  // set when options is empty
};

// `args` excludes the program name.
ParsedOptions parseEngineOptions(const std::vector<std::string>& args);

// The folder of the role's install record when --data-dir is not given.
std::filesystem::path defaultDataDir(Role role);

}  // namespace qan_engine
