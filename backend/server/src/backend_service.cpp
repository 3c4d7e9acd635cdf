#include "backend_service.h"

#include "backend_log.h"
#include "catalogue_format.h"

namespace qan_backend {

namespace format = catalogue_format;
using nlohmann::json;

std::unique_ptr<BackendService> BackendService::create(const std::filesystem::path& dataFolder,
                                                       std::string& error) {
    auto catalogue = Catalogue::load(dataFolder, error);
    if (!catalogue) return nullptr;
    auto accounts = LoginAccounts::read(dataFolder / format::kAccountsFile, error);
    if (!accounts) return nullptr;
    auto sources = readDataFile(dataFolder / format::kInstallSourcesFile, error);
    if (!sources) return nullptr;
    auto remoteConfig = RemoteConfig::load(dataFolder / format::kRemoteConfigFile, error);
    if (!remoteConfig) return nullptr;
    return std::unique_ptr<BackendService>(
        new BackendService(std::move(*catalogue), std::move(*accounts), std::move(*sources),
                           std::move(*remoteConfig)));
}

BackendService::BackendService(Catalogue catalogue, std::vector<LoginAccount> accounts,
                               json installSources, RemoteConfig remoteConfig)
    : catalogue_(std::move(catalogue)),
      accounts_(std::move(accounts)),
      installSources_(std::move(installSources)),
      remoteConfig_(std::move(remoteConfig)) {
    addIdentityAnswers(registry_);
    addDeviceCheckAnswers(registry_);
    addAppAnswers(registry_);
    addPageAnswers(registry_);
}

HttpServer::Routes BackendService::routes() {
    HttpServer::Routes routes;
    routes.handle = [this](const HttpRequestRecord& request) { return handle(request); };
    routes.bodyLimit = [](std::string_view target) -> std::size_t {
        return target.starts_with("/__qan-backend/files/") ? kMaxUploadBytes : 0;
    };
    routes.acceptsUpgrade = [](std::string_view path) { return LongLink::isEndpoint(path); };
    routes.upgrade = [this](boost::beast::tcp_stream stream, HttpServer::UpgradeRequest request) {
        backendLog("long link: connection to " + std::string(request.target()));
        longLink_.serve(std::move(stream), std::move(request));
    };
    return routes;
}

HttpReply BackendService::handle(const HttpRequestRecord& request) {
    const std::string path = request.path();
    if (path.starts_with(kScriptingPrefix)) {
        HttpReply reply = answerScripting(request, path);
        backendLog(request.method + " " + path + " -> " + std::to_string(reply.status));
        return reply;
    }
    json seen = {{"kind", "http"}, {"method", request.method}, {"target", request.target}};
    const bool isCommand = path.starts_with("/v2/") || path.starts_with("/v3/");
    HttpReply reply = isCommand ? answerCommand(request, seen) : answerPlain(request, path);
    seen["status"] = reply.status;
    std::string line = request.method + " " + path + " -> " + std::to_string(reply.status);
    if (seen.contains("funcRet")) line += " ret " + seen["funcRet"].dump();
    if (seen.contains("problems")) line += " (" + seen["problems"][0].get<std::string>() + ")";
    backendLog(line);
    log_.add(std::move(seen));
    return reply;
}

}  // namespace qan_backend
