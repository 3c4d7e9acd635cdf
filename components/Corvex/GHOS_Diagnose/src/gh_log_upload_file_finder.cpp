#include "GHOS_Diagnose/GHLogUploadFileFinder.h"
#include "log_file_finder.h"

std::optional<std::vector<std::string>> GHLogUploadFileFinder::searchFile(
    const GHLogUploadFileTimeFilter& filter, const std::string& directoryPath) {
    if (directoryPath.empty()) return std::nullopt;
    std::vector<std::string> matched;
    for (const auto& file : ghos::findFiles(directoryPath)) {
        if (filter.matchesCreationTime(static_cast<double>(file.creationTime))) {
            matched.push_back(file.path.string());
        }
    }
    if (matched.empty()) return std::nullopt;
    return matched;
}
