// Sets the whole SDK bundle up in one call against the backend named in backend.json, waits
// for the device identifier and for one pull of the remote configuration, and prints the
// outcome:
//
//   corvex_setup_example [--identifier name] [--timeout seconds]
//
// The backend's hosts, auth token and this program's application ids and keys come from
// $XDG_CONFIG_HOME/qandor/backend.json (the "apps" entry named like --identifier, by default
// "corvex_setup_example"). The stand-in qan-backend writes the file when it is missing (as
// under scripts/bootstrap.sh run), with this program's entry. Without the file the bundle still
// starts, every backend service unconfigured.
// Exit status 0 when the set-up completed, 1 when it failed or did not finish within
// --timeout seconds (default 60), 2 for a bad command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Corvex/Corvex.h"
#include "Corvex/CorvexC.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"

namespace {

struct Options {
    std::string identifier = "corvex_setup_example";
    int timeoutSeconds = 60;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    if (argc % 2 == 0) return std::nullopt;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--identifier") {
            options.identifier = value;
        } else if (name == "--timeout") {
            options.timeoutSeconds = std::atoi(value);
        } else {
            return std::nullopt;
        }
    }
    if (options.identifier.empty() || options.timeoutSeconds <= 0) return std::nullopt;
    return options;
}

bool setupSucceeded = false;

void finish(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    qan::dispatch::mainLoop().stop();
}

// One full pull of the remote configuration, reported on the main queue.
void pullRemoteConfiguration() {
    const auto service = Corvex::sharedInstance().loderoConfig().ferrantSDK();
    if (!service) {
        finish("remote configuration: not set up (no application id)");
        return;
    }
    service->updateConfigWithCompleteHandler([](const QANError& error) {
        const std::string line =
            error ? "remote configuration: failed: " + error.message
                  : "remote configuration: " +
                        std::to_string(
                            Corvex::sharedInstance().loderoConfig().allConfigKeys().size()) +
                        " keys";
        qan::dispatch::mainQueue().async([line] { finish(line); });
    });
}

void onSetupFinished(bool success, const char* message) {
    setupSucceeded = success;
    if (!success) {
        finish(std::string("setup: failed: ") + message);
        return;
    }
    std::printf("setup: ok\ndevice id: %s\n", Corvex::sharedInstance().cacheSentu().c_str());
    std::fflush(stdout);
    pullRemoteConfiguration();
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--identifier name] [--timeout seconds]\n", argv[0]);
        return 2;
    }

    CorvexCppConfig config;
    config.identifier = options->identifier;
    config.destDictName = "CorvexExample";
    config.disableCrell = true;

    Corvex_SetupWithCppConfig(&config, onSetupFinished);
    qan::dispatch::after(std::chrono::seconds(options->timeoutSeconds), qan::dispatch::mainQueue(),
                         [] {
                             setupSucceeded = false;
                             finish("setup: timed out");
                         });
    qan::dispatch::mainLoop().run();
    return setupSucceeded ? 0 : 1;
}
