#pragma once
// The folders whose contents pages may check, digest, delete, create and reveal through the
// file and directory modules: the product's download folder (the download engine's default
// folder), the shared folder and the offline web package folder.
//
//   auto path =
//   QANPageFileScope::resolve("file:///home/u/.cache/com.velmora.qanmac/Downloads/a.apk"); if
//   (!path) return answer(QANPageFileScope::outsideError());   // 403, nothing touched
//   QANFile::deleteFileAtPath(path->string(), &error);
//
// A path counts only by its canonical form: symbolic links and ".." are resolved first (for a
// path that does not exist yet, as far as it exists), so no link or ".." leads out. Any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qan/error/qan_error.h"

class QANPageFileScope {
  public:
    enum class Reach {
        Inside,        // strictly below one of the folders
        InsideOrRoot,  // below one of them, or the folder itself
    };

    // The folders, canonical where they exist.
    static std::vector<std::filesystem::path> allowedFolders();
    // The canonical form of a plain path or "file://" URL when it lies within the folders as
    // `reach` says; none otherwise (also for an empty or relative path).
    static std::optional<std::filesystem::path> resolve(const std::string& pathOrFileUrl,
                                                        Reach reach = Reach::InsideOrRoot);
    // "QANFileErrorDomain" 403: what a page hears for a path outside the folders.
    static QANError outsideError();
};
