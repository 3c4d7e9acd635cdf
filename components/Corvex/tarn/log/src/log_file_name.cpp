#include "tarn/log/log_file_name.h"

#include <algorithm>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <boost/filesystem.hpp>

#include "tarn/comm/relogger_assert.h"
#include "tarn/comm/strutil.h"

namespace fs = boost::filesystem;

namespace tarn::log {
namespace {

uint64_t FileSizeIfRegular(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return uint64_t(st.st_size);
}

}  // namespace

bool PathFits(const std::string& path) {
    if (path.size() < PATH_MAX) return true;
    TARN_REPORT2("path.size() < PATH_MAX", "path of %zu bytes refused: %.128s...", path.size(),
                 path.c_str());
    return false;
}

std::string __MakeLogFileNamePrefix(const timeval& tv, const char* prefix) {
    time_t sec = tv.tv_sec;
    struct tm tcur {};
    localtime_r(&sec, &tcur);
    char date[64];
    snprintf(date, sizeof(date), "_%d%02d%02d%02d", 1900 + tcur.tm_year, 1 + tcur.tm_mon,
             tcur.tm_mday, tcur.tm_hour);
    return std::string(prefix ? prefix : "") + date;
}

bool __string_compare_greater(const std::string& s1, const std::string& s2) {
    if (s1.length() != s2.length()) return s1.length() > s2.length();
    return s1 > s2;
}

void __GetFileNamesByPrefix(const std::string& logdir, const std::string& fileprefix,
                            const std::string& fileext, std::vector<std::string>& filename_vec) {
    boost::system::error_code ec;
    if (!fs::is_directory(logdir, ec)) return;
    for (fs::directory_iterator it(logdir, ec), end; !ec && it != end; it.increment(ec)) {
        boost::system::error_code st_ec;
        if (!fs::is_regular_file(it->symlink_status(st_ec)) || st_ec) continue;
        std::string name = it->path().filename().string();
        if (strutil::StartsWith(name, fileprefix) && strutil::EndsWith(name, fileext))
            filename_vec.push_back(name);
    }
}

void __GetFilePathsFromTimeval(const timeval& tv, const std::string& logdir, const char* prefix,
                               const std::string& fileext, std::vector<std::string>& filepath_vec) {
    std::string stem = __MakeLogFileNamePrefix(tv, prefix);
    std::vector<std::string> names;
    __GetFileNamesByPrefix(logdir, stem, fileext, names);
    for (const auto& name : names) filepath_vec.push_back(logdir + "/" + name);
}

long __GetNextFileIndex(const std::string& fileprefix, const std::string& fileext,
                        const std::string& log_dir, const std::string& cache_dir,
                        uint64_t max_file_size) {
    std::vector<std::string> names;
    __GetFileNamesByPrefix(log_dir, fileprefix, fileext, names);
    if (!cache_dir.empty()) __GetFileNamesByPrefix(cache_dir, fileprefix, fileext, names);
    if (names.empty()) return 0;

    std::sort(names.begin(), names.end(), __string_compare_greater);
    const std::string& last = names.front();
    size_t ext_pos = last.rfind("." + fileext);
    size_t end = ext_pos == std::string::npos ? last.size() : ext_pos;
    std::string part = end > fileprefix.size()
                           ? last.substr(fileprefix.size(), end - fileprefix.size())
                           : std::string();
    long index = 0;
    if (!part.empty()) index = atol(part[0] == '_' ? part.c_str() + 1 : part.c_str());

    uint64_t size = FileSizeIfRegular(log_dir + "/" + last);
    if (!cache_dir.empty()) size += FileSizeIfRegular(cache_dir + "/" + last);
    return size > max_file_size ? index + 1 : index;
}

}  // namespace tarn::log
