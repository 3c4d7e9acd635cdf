#pragma once
// Small files that only their owner may read: the login key and the record of where the key is
// kept. Both are made once and never rewritten, so that every process of the user finds the
// same content.

#include <filesystem>
#include <string>

namespace login_files {

enum class ReadResult { Found, Absent, Failed };

// Reads at most `maxBytes` from `file` (`what` names it in errors). It must be a regular file of
// this user, not a link; one that others could read is closed to them first. More than
// `maxBytes` is an error.
ReadResult readOwnerOnlyFile(const std::filesystem::path& file, const char* what, size_t maxBytes,
                             std::string& content, std::string* error);

enum class CreateResult { Created, Exists, Failed };

// Makes `file` (0600, its folder 0700) holding `content` unless it exists already. The content
// is written beside it and linked into place, so readers never see a partial file and of two
// processes creating it at once the first one wins (Exists for the other).
CreateResult createOwnerOnlyFile(const std::filesystem::path& file, const char* what,
                                 const std::string& content, std::string* error);

}  // namespace login_files
