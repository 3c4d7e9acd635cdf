// Sets the whole SDK bundle up in one call against a backend, waits for the device
// identifier and prints the outcome:
//
//   corvex_setup_example --backend http://127.0.0.1:8080 [--identifier example]
//
// The backend's auth token is read from the environment variable CORVEX_BACKEND_TOKEN, so it
// shows neither on the command line nor in the process list. Exit status 0 when the set-up
// completed, 1 when it failed or did not finish within --timeout seconds (default 60), 2 for a
// bad command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Corvex/Corvex.h"
#include "Corvex/CorvexC.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"

namespace {

struct Options {
    std::string scheme;
    std::string hostPort;
    std::string identifier = "corvex_setup_example";
    int timeoutSeconds = 60;
};

// "http://host:port" or "https://host[:port]", without a path.
bool parseBackend(std::string_view url, Options& options) {
    const auto separator = url.find("://");
    if (separator == std::string_view::npos) return false;
    options.scheme = std::string(url.substr(0, separator));
    options.hostPort = std::string(url.substr(separator + 3));
    if (!options.hostPort.empty() && options.hostPort.back() == '/') options.hostPort.pop_back();
    return (options.scheme == "http" || options.scheme == "https") && !options.hostPort.empty() &&
           options.hostPort.find('/') == std::string::npos;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    bool haveBackend = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--backend") {
            if (!parseBackend(value, options)) return std::nullopt;
            haveBackend = true;
        } else if (name == "--identifier") {
            options.identifier = value;
        } else if (name == "--timeout") {
            options.timeoutSeconds = std::atoi(value);
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || !haveBackend || options.timeoutSeconds <= 0) return std::nullopt;
    return options;
}

bool setupSucceeded = false;

void onSetupFinished(bool success, const char* message) {
    setupSucceeded = success;
    if (success) {
        std::printf("setup: ok\ndevice id: %s\n", Corvex::sharedInstance().cacheSentu().c_str());
    } else {
        std::printf("setup: failed: %s\n", message);
    }
    std::fflush(stdout);
    qan::dispatch::mainLoop().stop();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s --backend http[s]://host[:port] [--identifier name] "
                     "[--timeout seconds]\n",
                     argv[0]);
        return 2;
    }

    CorvexCppConfig config;
    config.identifier = options->identifier;
    config.destDictName = "CorvexExample";
    config.crellAppId = "example-crash-app";
    config.dataReportAppKey = "example-analytics-key";
    config.loderoAppId = "example-config-app";
    config.disableCrell = true;
    config.httpScheme = options->scheme;
    config.httpReleaseHost = options->hostPort;
    if (const char* token = std::getenv("CORVEX_BACKEND_TOKEN")) {
        config.httpNetworkAuthToken = token;
    }

    Corvex_SetupWithCppConfig(&config, onSetupFinished);
    qan::dispatch::after(std::chrono::seconds(options->timeoutSeconds), qan::dispatch::mainQueue(),
                         [] {
                             std::printf("setup: timed out\n");
                             std::fflush(stdout);
                             qan::dispatch::mainLoop().stop();
                         });
    qan::dispatch::mainLoop().run();
    return setupSucceeded ? 0 : 1;
}
