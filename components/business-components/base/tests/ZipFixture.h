#pragma once
// Small zip archives written by the test itself.

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <zip.h>

namespace kestrom::testing {

struct ZipItem {
    std::string name;  // a trailing "/" makes a folder
    std::string content;
    mode_t mode = 0;  // S_IFLNK | 0777 makes a link whose target is `content`
};

inline bool writeZip(const std::filesystem::path& file, const std::vector<ZipItem>& items) {
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return false;
    for (const ZipItem& item : items) {
        zip_int64_t index = -1;
        if (!item.name.empty() && item.name.back() == '/') {
            index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
            index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        if (item.mode) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(item.mode) << 16);
        }
    }
    return zip_close(archive) == 0;
}

}  // namespace kestrom::testing
