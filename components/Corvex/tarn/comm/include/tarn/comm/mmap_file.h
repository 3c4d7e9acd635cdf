#pragma once
// The memory-mapped cache file.
//
//   boost::iostreams::mapped_file file;
//   if (OpenMmapFile(dir + "/log.mmap3", 153600, file)) {
//       char* region = file.data();  // file.size() bytes; an existing file keeps its own size
//       ...
//       CloseMmapFile(file);
//   }

#include <stddef.h>
#include <string>

#include <boost/iostreams/device/mapped_file.hpp>

// Maps the file read-write, creating it with size zero bytes (really written, so a later store
// into the mapping cannot fail for lack of disk space); an existing empty file is sized the same
// way. False for an empty or over-long path, a size of 0 or any failure; a new file whose space
// cannot be written is deleted again.
bool OpenMmapFile(const std::string& path, size_t size, boost::iostreams::mapped_file& file);
void CloseMmapFile(boost::iostreams::mapped_file& file);
bool IsMmapFileOpenSucc(const boost::iostreams::mapped_file& file);
// Nothing to do on this platform.
bool setAttrProtectionNone(const std::string& path);
