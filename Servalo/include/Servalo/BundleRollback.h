#pragma once
// Putting a saved store bundle back in place of the installed one.
//
//   std::string why;
//   if (!servalo::isOwnRollbackCopy(saved, &why)) refuse(why);
//   else if (!servalo::replaceBundleAtomically(saved, applications, &why)) report(why);
//
// The copy is made beside the destination under a hidden name and then swapped in with one
// rename, so the store's bundle is at every moment either the old one or the new one, whole.

#include <filesystem>
#include <string>

namespace servalo {

// The saved bundle is one the product wrote itself: a real folder, and it and everything in it
// owned by this user, writable by nobody else, with no link leading out of it.
bool isOwnRollbackCopy(const std::filesystem::path& bundle, std::string* why);

// Copies `bundle` into `destinationFolder` under its own name, replacing what is there.
bool replaceBundleAtomically(const std::filesystem::path& bundle,
                             const std::filesystem::path& destinationFolder, std::string* why);

}  // namespace servalo
