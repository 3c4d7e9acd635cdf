#pragma once
// Builds update archives for installer tests.

#include <string>
#include <sys/types.h>
#include <vector>

struct ZipEntry {
    std::string name;     // ending in "/" for a folder
    std::string content;  // the link target for a symbolic link
    mode_t mode = 0100644;
};

// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Writes the entries with their Unix modes; false when libzip refuses.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

std::string infoPlist(const std::string& bundleId, const std::string& version);

// "<top>/Contents/Info.plist" (top empty: at the root) and an executable "<top>/Contents/MacOS/run"
// printing `marker`.
std::vector<ZipEntry> bundleEntries(const std::string& top, const std::string& bundleId,
                                    const std::string& version, const std::string& marker);

// An installed bundle whose "Contents/MacOS/run" holds "old".
void makeInstalledBundle(const std::string& bundle, const std::string& bundleId);

// The bytes of a zip of bundleEntries(top, bundleId, version, "new"), written at `zipPath`;
// empty when it cannot be written.
std::string newBundleArchive(const std::string& zipPath, const std::string& top,
                             const std::string& bundleId, const std::string& version);
