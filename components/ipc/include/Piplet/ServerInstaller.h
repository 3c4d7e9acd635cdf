#pragma once
// Installing and starting the background service for the current user.
//
//   if (isLaunchAgentsWritable()) {
//       installServer(templatePlist, exe);   // writes the install record, then starts it
//   } else {
//       startServerWithTask(exe);            // starts the executable directly
//   }
//   std::string fallback = getDefaultServerPath();   // empty when not installed there
//
// Every call blocks for the child processes and short waits it needs (up to several seconds)
// and reports failure as false or an empty string; nothing is thrown.

#include <string>

// The LaunchAgents folder exists, is a folder and is writable.
bool isLaunchAgentsWritable();

// The install record's path, creating its folder; empty on failure.
std::string serverPlistPath();

// Writes the install record from `templatePlistPath` for `serverPath` (unless the installed
// one already names the same executable with the same "md5"), then starts it.
bool installServer(const std::string& templatePlistPath, const std::string& serverPath);

// Starts the installed service and checks that its socket appears.
bool startServer();

// Starts the service executable directly (detached), unless it already runs with its socket.
bool startServerWithTask(const std::string& serverPath);

// The service executable where the product installs it; empty when it is not there.
std::string getDefaultServerPath();
