#pragma once
// Whether a program we are about to run from a user-writable folder is our own installed one.
//
//   std::string why;
//   if (!kestrom::isOwnInstalledProgram(uninstallerPath, &why)) { log(why); return; }
//   qan::process::run({uninstallerPath, ...});
//
// The program must be a regular file owned by the current user, not writable by group or
// others, lying inside one of the product's install folders, and neither it nor any folder
// between the install folder and it may be a symbolic link. The path must be absolute and
// free of "." and ".." components.

#include <string>
#include <vector>

namespace kestrom {

// The product's install folders: the applications folder and the store data root.
std::vector<std::string> productInstallRoots();

// Checks against productInstallRoots().
bool isOwnInstalledProgram(const std::string& path, std::string* reason = nullptr);

// Checks against the given install folders.
bool isOwnInstalledProgram(const std::string& path, const std::vector<std::string>& installRoots,
                           std::string* reason = nullptr);

}  // namespace kestrom
