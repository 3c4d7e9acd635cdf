#include "log_subject.h"

#include <fstream>
#include <iterator>

#include "scratch_dir.h"

namespace qan::bench {

int64_t CountMarkers(std::string_view text) {
    int64_t count = 0;
    for (size_t at = text.find(kRecordMarker); at != std::string_view::npos;
         at = text.find(kRecordMarker, at + kRecordMarker.size())) {
        ++count;
    }
    return count;
}

int64_t CountMarkersInFiles(const std::filesystem::path& dir) {
    int64_t count = 0;
    const bool complete = ForEachFile(dir, [&](const std::filesystem::directory_entry& file) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        count += CountMarkers(content);
    });
    return complete ? count : -1;
}

}  // namespace qan::bench
