#include "tarn/comm/mmap_file.h"

#include <algorithm>
#include <exception>
#include <limits.h>
#include <stdio.h>

#include <boost/filesystem/operations.hpp>

#include "tarn/comm/boost_error_hook.h"

namespace {

constexpr size_t kZeroChunk = 64 * 1024;

bool UsablePath(const std::string& path) {
    // A path is never cut to fit: a cut path names another file.
    return !path.empty() && path.size() < PATH_MAX && path.find('\0') == std::string::npos;
}

// Writes size zero bytes through the C stream so the file's space is really allocated.
bool FillWithZeros(const std::string& path, size_t size) {
    FILE* stream = fopen(path.c_str(), "rb+");
    if (stream == nullptr) return false;
    static const char zeros[kZeroChunk] = {0};
    size_t left = size;
    while (left > 0) {
        size_t chunk = std::min(left, sizeof(zeros));
        size_t written = fwrite(zeros, 1, chunk, stream);
        left -= written;
        if (written != chunk) break;
    }
    // Buffered bytes that cannot be stored show up as a failed close.
    bool closed = fclose(stream) == 0;
    return left == 0 && closed;
}

void RemoveFile(const std::string& path) {
    boost::system::error_code ec;
    boost::filesystem::remove(path, ec);
    if (ec) ReportBoostError(ec);
}

}  // namespace

bool OpenMmapFile(const std::string& path, size_t size, boost::iostreams::mapped_file& file) {
    if (!UsablePath(path) || size == 0) return false;

    if (file.is_open()) {
        CloseMmapFile(file);
        if (file.is_open()) return false;
    }

    boost::system::error_code ec;
    bool existed = boost::filesystem::exists(path, ec);
    // A missing file or folder is an answer, not an error.
    if (ec && ec != boost::system::errc::no_such_file_or_directory &&
        ec != boost::system::errc::not_a_directory) {
        ReportBoostError(ec);
    }
    // An empty file has nothing to keep (the owner's lock creates it so): it is sized like a new
    // one.
    if (existed && boost::filesystem::file_size(path, ec) == 0 && !ec) existed = false;

    boost::iostreams::mapped_file_params params(path);
    params.flags = boost::iostreams::mapped_file::readwrite;
    // Only a new file gets size bytes; an existing one keeps its own size.
    if (!existed) params.new_file_size = static_cast<boost::iostreams::stream_offset>(size);
    try {
        file.open(params);
    } catch (const std::exception& error) {
        ReportBoostError(error);
    }

    if (file.is_open() && !existed) {
        if (!FillWithZeros(path, size)) {
            CloseMmapFile(file);
            RemoveFile(path);
            return false;
        }
        return true;
    }
    return file.is_open();
}

void CloseMmapFile(boost::iostreams::mapped_file& file) {
    if (!file.is_open()) return;
    try {
        file.close();
    } catch (const std::exception& error) {
        ReportBoostError(error);
    }
}

bool IsMmapFileOpenSucc(const boost::iostreams::mapped_file& file) { return file.is_open(); }

bool setAttrProtectionNone(const std::string&) { return true; }
