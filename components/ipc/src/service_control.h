#pragma once
// The service's state and the steps that change it, used by the installer and the direct
// start.

#include <string>
#include <vector>

namespace piplet::service {

enum class ServiceStatus { NotLoaded = 0, LoadedNotRunning = 1, Running = 2 };

inline constexpr const char* kBundleId = "com.velmora.qanmac";
inline constexpr const char* kPlistFileName = "com.velmora.qanmac.servalo.plist";
inline constexpr const char* kServiceProcessName = "Servalo";
inline constexpr int kSocketWaitMs = 1000;

// Names a test can change so parallel tests never see each other's service process.
struct ServiceSettings {
    std::string processName = kServiceProcessName;
};
ServiceSettings serviceSettings();
void setServiceSettings(const ServiceSettings& settings);

std::string serviceTarget(const std::string& label);  // "gui/<uid>/<label>"
std::string serviceSocketPath();  // the per-user IPC socket; empty when it cannot be formed
// The service's log folder, created; "/tmp" when it cannot be.
std::string serviceLogFolder();

ServiceStatus getServiceStatus(const std::string& label, const std::string& domain);
// A service process of this user and this session (started with the same home folder) runs.
bool isProcessRunning();
bool isServiceSocketHealthy();
bool waitForServiceSocketReady(int timeoutMs);
// Either may be empty.
void stopServiceByTargetAndName(const std::string& target, const std::string& processName);
bool runLaunchctl(const std::string& subcommand, const std::vector<std::string>& args);
// pkill's exit status: 0 when a process was signalled, 1 when none matched. Only this
// session's processes count (see isProcessRunning).
int killProcessesNamed(const std::string& name);

void pause100ms();

}  // namespace piplet::service
