#include "qan/defaults/defaults.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "plist_codec.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace qan::defaults {
namespace fs = std::filesystem;

namespace {

bool isPlainName(std::string_view domain) {
    return !domain.empty() && domain != "." && domain != ".." &&
           domain.find('/') == std::string_view::npos &&
           domain.find('\0') == std::string_view::npos;
}

std::string badDomain(std::string_view domain) {
    return "not a usable defaults domain name: \"" + std::string(domain) + "\"";
}

}  // namespace

fs::path Defaults::fileFor(std::string_view domain) {
    if (!isPlainName(domain)) return {};
    return paths::preferences() / (std::string(domain) + ".plist");
}

LoadResult Defaults::load(std::string_view domain) {
    const fs::path file = fileFor(domain);
    if (file.empty()) return LoadResult::failure(badDomain(domain));
    std::string text;
    std::string error;
    switch (fileio::readWholeFile(file, text, error)) {
        case fileio::ReadOutcome::Missing:
            return LoadResult::success({});
        case fileio::ReadOutcome::Failed:
            return LoadResult::failure(error);
        case fileio::ReadOutcome::Read:
            break;
    }
    Dictionary values;
    if (!decodePlist(text, values, error)) return LoadResult::failure(file.string() + ": " + error);
    return LoadResult::success(std::move(values));
}

Status Defaults::save(std::string_view domain, const Dictionary& values) {
    const fs::path file = fileFor(domain);
    if (file.empty()) return Status::failure(badDomain(domain));
    std::string xml;
    std::string error;
    if (!encodePlist(values, xml, error))
        return Status::failure("cannot save domain \"" + std::string(domain) + "\": " + error);
    if (!fileio::writeFileAtomically(file, xml, error)) return Status::failure(error);
    return Status::success();
}

Status Defaults::remove(std::string_view domain) {
    const fs::path file = fileFor(domain);
    if (file.empty()) return Status::failure(badDomain(domain));
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return Status::failure("cannot remove " + file.string() + ": " + std::strerror(errno));
    return Status::success();
}

}  // namespace qan::defaults
