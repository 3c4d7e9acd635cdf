#pragma once
// Names of relog files: <prefix>_YYYYMMDDHH[_<index>].relog, local time, one stem per hour.
//
//   timeval tv{};
//   gettimeofday(&tv, nullptr);
//   std::string stem = tarn::log::__MakeLogFileNamePrefix(tv, "P");   // "P_2024030507"
//   long index = tarn::log::__GetNextFileIndex(stem, kLogFileExt, log_dir, cache_dir, 1000);

#include <stdint.h>
#include <string>
#include <sys/time.h>
#include <vector>

namespace tarn::log {

inline constexpr char kLogFileExt[] = "relog";
inline constexpr char kMmapFileExt[] = ".mmap3";

// False (after an error record naming the path) when the path is too long for the system;
// paths are refused rather than cut, since a cut path names another file.
bool PathFits(const std::string& path);

std::string __MakeLogFileNamePrefix(const timeval& tv, const char* prefix);

// A longer name first; names of equal length by descending bytes. Puts the highest index first.
bool __string_compare_greater(const std::string& s1, const std::string& s2);

// Names of the regular files in logdir that start with fileprefix and end with fileext.
void __GetFileNamesByPrefix(const std::string& logdir, const std::string& fileprefix,
                            const std::string& fileext, std::vector<std::string>& filename_vec);

// Paths of the regular files in logdir of the hour of tv.
void __GetFilePathsFromTimeval(const timeval& tv, const std::string& logdir, const char* prefix,
                               const std::string& fileext, std::vector<std::string>& filepath_vec);

// The index of the file to write for stem: the highest present, or one more once the files of
// that index in log_dir and cache_dir together exceed max_file_size.
long __GetNextFileIndex(const std::string& fileprefix, const std::string& fileext,
                        const std::string& log_dir, const std::string& cache_dir,
                        uint64_t max_file_size);

}  // namespace tarn::log
