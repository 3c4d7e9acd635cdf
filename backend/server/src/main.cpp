// qan-backend: the stand-in of the maker's backend services on 127.0.0.1, for running the
// product end to end without the internet. See backend/README.md.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "backend_log.h"
#include "backend_service.h"
#include "catalogue.h"
#include "http_server.h"
#include "options.h"
#include "settings_file.h"

namespace {

using namespace qan_backend;

std::filesystem::path defaultDataFolder() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("data") : program.parent_path() / "data";
}

int fail(const std::string& why) {
    backendLog(why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = Options::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "qan-backend: %s\n%s", error.c_str(), Options::usage());
        return 2;
    }
    if (options->help) {
        std::fputs(Options::usage(), stdout);
        return 0;
    }
    const auto dataFolder = options->dataFolder.empty() ? defaultDataFolder() : options->dataFolder;
    auto service = BackendService::create(dataFolder, error);
    if (!service) return fail("the data folder " + dataFolder.string() + " is unusable: " + error);
    if (!options->scriptFile.empty()) {
        const auto text = readDataFile(options->scriptFile, error);
        const auto scripts =
            text ? ScriptBook::parse(text->value("scripts", nlohmann::json()), error)
                 : std::nullopt;
        if (!scripts || !service->scripts().add(*scripts))
            return fail("the script file " + options->scriptFile.string() +
                        " is unusable: " + (scripts ? "too many scripts" : error));
    }

    boost::asio::io_context io(1);
    HttpServer server(io, options->port, ServerLimits{}, error);
    if (server.port() == 0) return fail(error);
    service->setBaseUrl("http://127.0.0.1:" + std::to_string(server.port()));

    // Notes wait until the port line is out: a starter reads that line first.
    std::vector<std::string> notes;
    if (options->settingsFile.empty()) {
        notes.push_back("no --settings: JSON commands and scripting are refused (no shared token)");
    } else {
        const auto settings = settingsForStandIn(options->settingsFile, server.port(), error);
        if (!settings) return fail(error);
        const std::string file = options->settingsFile.string();
        const std::string here = "127.0.0.1:" + std::to_string(server.port());
        if (settings->written) notes.push_back("wrote " + file);
        if (settings->authToken.empty())
            notes.push_back(file + " names no authToken: JSON commands and scripting are refused");
        if (settings->hostInFile != here)
            notes.push_back(file + " names the host " +
                            (settings->hostInFile.empty() ? "(none)" : settings->hostInFile) +
                            ", not this stand-in at " + here);
        service->setAuthToken(settings->authToken);
    }

    server.start(service->routes());
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
        server.stop();
        service->shutdown();
        io.stop();
    });
    // The port line tells a starter that the stand-in answers from now on.
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    for (const auto& note : notes) backendLog(note);
    backendLog("serving " + dataFolder.string() + " on 127.0.0.1:" + std::to_string(server.port()));
    io.run();
    return 0;
}
