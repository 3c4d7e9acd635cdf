#pragma once
// The regular files below a directory, at any depth, that a time filter lets through.
//
//   if (auto files = GHLogUploadFileFinder::searchFile(GHLogUploadFileTimeFilter(a, b), dir))
//       upload(*files);
//
// Symbolic links are never followed and never returned.

#include <optional>
#include <string>
#include <vector>

#include "GHOS_Diagnose/GHLogUploadFileTimeFilter.h"

class GHLogUploadFileFinder {
  public:
    // None when the directory does not exist or nothing matches.
    static std::optional<std::vector<std::string>> searchFile(
        const GHLogUploadFileTimeFilter& filter, const std::string& directoryPath);
};
