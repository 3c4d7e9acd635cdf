#pragma once
// How the engine brings the background service up when it does not answer.
//
//   QANServiceStarter starter = defaultQANServiceStarter();   // the installed launch agent
//   starter.startWithTask = [](const std::string& exe) { return spawnForTest(exe); };
//   QANSocketEngine engine(socketPath, starter);
//
// Each member may be empty; an empty one counts as a failed start (or no default path).

#include <functional>
#include <string>

struct QANServiceStarter {
    // Starts the installed launch agent; true when the service runs with its socket.
    std::function<bool()> startLaunchAgent;
    // Starts the service executable directly; true when its socket is ready.
    std::function<bool(const std::string& executablePath)> startWithTask;
    // The executable the product installs by default; empty when it is not there.
    std::function<std::string()> defaultServerPath;
};

// The starter of a real process: launch agent, direct start and default path of the service.
QANServiceStarter defaultQANServiceStarter();
