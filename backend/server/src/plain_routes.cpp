// Requests that are not JSON commands: the remote-configuration pull, update feeds, the
// catalogue's icons and packages, and files a test put in place. A path names one file of one
// folder; anything else, ".." included, is 404.

#include "backend_service.h"
#include "catalogue_format.h"
#include "qan/fileio/file_io.h"

namespace qan_backend {

namespace {

constexpr const char* kIconsPrefix = "/icons/";
constexpr const char* kPackagesPrefix = "/packages/";
constexpr const char* kFilesPrefix = "/files/";

// The name after `prefix` when the path is exactly prefix + one plain file name.
std::optional<std::string> fileNameAfter(const std::string& path, const std::string& prefix) {
    if (!path.starts_with(prefix)) return std::nullopt;
    std::string name = path.substr(prefix.size());
    if (!catalogue_format::isPlainFileName(name)) return std::nullopt;
    return name;
}

std::string contentTypeOf(const std::string& name) {
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".apk")) return "application/vnd.android.package-archive";
    if (name.ends_with(".json")) return "application/json";
    if (name.ends_with(".zip")) return "application/zip";
    return "application/octet-stream";
}

HttpReply fileReply(const std::filesystem::path& file) {
    HttpReply reply;
    std::string error;
    if (qan::fileio::readWholeFile(file, reply.body, error) != qan::fileio::ReadOutcome::Read)
        return errorReply(404, "not found");
    reply.contentType = contentTypeOf(file.filename().string());
    return reply;
}

}  // namespace

std::optional<HttpReply> BackendService::catalogueFile(const std::string& path) const {
    if (const auto name = fileNameAfter(path, kIconsPrefix)) {
        const auto file = catalogue_.iconFile(*name);
        return file ? fileReply(*file) : errorReply(404, "not found");
    }
    if (const auto name = fileNameAfter(path, kPackagesPrefix)) {
        const auto file = catalogue_.packageFile(*name);
        return file ? fileReply(*file) : errorReply(404, "not found");
    }
    if (path.starts_with(kIconsPrefix) || path.starts_with(kPackagesPrefix))
        return errorReply(404, "not found");
    return std::nullopt;
}

HttpReply BackendService::answerPlain(const HttpRequestRecord& request, const std::string& path) {
    if (const auto script = scripts_.takeForPath(path)) return script->reply();
    const bool isGet = request.method == "GET";
    if (path == RemoteConfig::kPullPath) {
        if (request.method != "POST") return errorReply(405, "the pull is a POST");
        return remoteConfig_.pull(request, baseUrl_);
    }
    if (!isGet) return errorReply(405, "only GET is served here");
    if (auto feed = RemoteConfig::appcast(path)) return *feed;
    if (auto file = catalogueFile(path)) return *file;
    if (const auto name = fileNameAfter(path, kFilesPrefix)) {
        if (const std::string* bytes = scripts_.file(*name)) {
            HttpReply reply;
            reply.contentType = contentTypeOf(*name);
            reply.body = *bytes;
            return reply;
        }
    }
    return errorReply(404, "not found");
}

}  // namespace qan_backend
