#include <cstdio>
#include <filesystem>
#include <mutex>

#include <curl/curl.h>

#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUFeedClient.h"

namespace {

constexpr char kTransportErrorDomain[] = "QANMacHttp_transport";

struct Sink {
    std::string* memory = nullptr;
    std::FILE* file = nullptr;
    std::size_t limit = 0;
    std::size_t written = 0;
};

size_t onData(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<Sink*>(userData);
    const size_t bytes = size * count;
    if (sink->limit && sink->written + bytes > sink->limit) return 0;  // aborts the transfer
    sink->written += bytes;
    if (sink->memory) sink->memory->append(data, bytes);
    if (sink->file && std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
    return bytes;
}

bool fail(QANError* error, int64_t code, const std::string& message) {
    if (error) *error = {LoderoUpgrader::kErrorDomain, code, message};
    return false;
}

bool transfer(const SUDownloadRequest& request, Sink& sink, QANError* error) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return fail(error, 6101, "cannot create an HTTP transfer");
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        // Transport failures carry the libcurl code in the domain the product's HTTP client
        // uses for them, so a caller judges (and retries) both kinds alike.
        if (error) {
            *error = {kTransportErrorDomain, result,
                      request.url + ": " + curl_easy_strerror(result)};
        }
        return false;
    }
    if (status < 200 || status > 299) {
        return fail(error, 6103, request.url + ": HTTP status " + std::to_string(status));
    }
    return true;
}

}  // namespace

std::optional<std::string> SUFeedClient::fetch(const std::string& url, QANError* error) {
    std::string body;
    Sink sink{&body, nullptr, kMaxFeedBytes, 0};
    if (!transfer({url, {}}, sink, error)) return std::nullopt;
    return body;
}

bool SUFeedClient::download(const SUDownloadRequest& request, const std::string& path,
                            QANError* error) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wbx");
    if (!file) return fail(error, 6104, "cannot create " + partial);
    Sink sink{nullptr, file, 0, 0};
    const bool ok = transfer(request, sink, error);
    const bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (!ok || !closed) {
        std::filesystem::remove(partial, ec);
        return ok ? fail(error, 6104, "cannot write " + partial) : false;
    }
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return fail(error, 6104, "cannot write " + path);
    }
    return true;
}
