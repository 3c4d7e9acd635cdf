#pragma once
// File helpers of the store: paths, whole-file reads, directory walks, atomic swaps and copies.
// Failures are logged and answered with false or an empty result.
//
//   tessel::walkInDir(dir, tessel::WalkFile, [](const std::string& path, tessel::WalkType) {});
//   tessel::copyFile(dataPath, backupPath);  // clone when the file system can, else copy

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include "tessel/TesselBuffer.h"

namespace tessel {

class MemoryFile;

enum WalkType : int {
    WalkFile = 1 << 0,
    WalkFolder = 1 << 1,
};

bool isFileExist(const std::string& path);
// Creates the directory and its missing parents.
bool mkPath(const std::string& path);
// Empty for a missing, unreadable or empty file.
TesselBuffer readWholeFile(const std::string& path);
// Absolute and weakly canonical.
std::string absolutePath(const std::string& path);
// One level, not recursive; "." and ".." are never reported.
void walkInDir(const std::string& dirPath, WalkType type,
               const std::function<void(const std::string& path, WalkType type)>& walker);
bool deleteFile(const std::string& path);
// Creates (mode 0600) or empties the file and writes the parts one after another; false, logged,
// when a step fails, leaving whatever got written.
bool writeFileParts(const std::string& path, std::initializer_list<std::span<const uint8_t>> parts);

// Swaps the two paths atomically and deletes `srcPath` (then holding the old target); falls back
// to a plain rename.
bool tryAtomicRename(const std::string& srcPath, const std::string& dstPath);
// Copies through a temporary file beside `dstPath` and renames it into place.
bool copyFile(const std::string& srcPath, const std::string& dstPath);
// Writes the content of `srcPath` over `dstPath`, or over the descriptor from its start; the
// target ends at the source's length.
bool copyFileContent(const std::string& srcPath, const std::string& dstPath);
bool copyFileContent(const std::string& srcPath, int dstFD);
bool copyFileContent(const std::string& srcPath, int dstFD, bool needTruncate);

bool zeroFillFile(int fd, size_t startPos, size_t size);

// Reads the first bytes of the file; true when the device says the file cannot be read and the
// caller should delete it. `readFailed` reports any failed read.
bool isDiskOfMMAPFileCorrupted(MemoryFile* file, bool& readFailed);

}  // namespace tessel
