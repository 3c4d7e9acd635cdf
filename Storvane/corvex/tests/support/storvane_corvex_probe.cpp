// The store's SDK bundle set-up as the store program runs it, for the integration tests: sets
// the bundle up against the backend of backend.json, then prints one JSON line per step.
//
//   storvane_corvex_probe --bundle <Storvane.app> --log <file> [--channel <channel>]
//                         [--resource <resource id>] [--timeout <seconds>]
//
// Steps: the set-up ({"step":"setup"}); the configuration of the store (loadConfig); a channel
// change when asked, after which the remote configuration's profiles are printed
// ({"step":"remoteConfigProfiles"}); a configuration pull of each updater, with its profiles
// ({"step":"updater"}); a full
// resource configuration pull and the resource's download when asked ({"step":"resource"}).
// Every log line goes to --log as "<level> <tag> <message>". Exit status 0 when every step
// ran, 1 on a time-out, 2 for a bad command line.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Ferrant/FerrantSDK.h"
#include "QANMacDepona/QANMacDepona.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacUpdater/QANMacUpdateManager.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneCore/QANMainBundle.h"
#include "StorvaneCorvex/CorvexManager.h"
#include "StorvaneCorvex/DeponaDownloader.h"
#include "StorvaneCorvex/ResRefreshListener.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/notify/notification_center.h"

namespace {

struct Options {
    std::string bundle;
    std::string log;
    std::optional<std::string> channel;
    std::optional<std::string> resource;
    int timeout = 60;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--bundle") {
            options.bundle = value;
        } else if (name == "--log") {
            options.log = value;
        } else if (name == "--channel") {
            options.channel = value;
        } else if (name == "--resource") {
            options.resource = value;
        } else if (name == "--timeout") {
            options.timeout = std::atoi(value.c_str());
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || options.bundle.empty() || options.log.empty()) return std::nullopt;
    return options;
}

void print(const nlohmann::json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

int exitStatus = 1;

void finish(int status) {
    exitStatus = status;
    qan::dispatch::mainLoop().stop();
}

void downloadResource(const std::string& resId) {
    QANMacDepona::sharedInstance().loadResourceWithId(
        resId, false, nullptr,
        [resId](bool ok, const QANError& error, const std::optional<DeponaModel>& model) {
            nlohmann::json line = {
                {"step", "resource"}, {"resId", resId}, {"ok", ok}, {"error", describe(error)}};
            if (model) line["path"] = model->localPath;
            qan::dispatch::mainQueue().async([line] {
                print(line);
                finish(0);
            });
        });
}

void pullResources(const Options& options) {
    static std::shared_ptr<ResRefreshListener> listener = std::make_shared<ResRefreshListener>();
    static qan::notify::ObserverToken announced;
    QANMacDepona::sharedInstance().addResRefreshListener(listener);
    announced = qan::notify::NotificationCenter::defaultCenter().addObserver(
        kPullDeponaConfigFinishedNotification, [resource = options.resource](const auto& note) {
            print(
                {{"step", "resourceConfigs"},
                 {"pullFinished", DeponaDownloader::sharedInstance()->isDeponaConfigPullFinished()},
                 {"payload", nlohmann::json::parse(note.userInfo.at("payload"))}});
            if (resource) {
                downloadResource(*resource);
            } else {
                finish(0);
            }
        });
    QANMacDepona::sharedInstance().updateAllConfigs([](const QANError& error) {
        if (error) {
            qan::dispatch::mainQueue().async([error] {
                print({{"step", "resourceConfigs"}, {"error", describe(error)}});
                finish(0);
            });
        }
    });
}

void pullUpdaterConfigs(const Options& options) {
    auto& manager = QANMacUpdateManager::sharedInstance();
    const std::map<std::string, std::shared_ptr<QANUpdater>> updaters = {
        {"market", manager.getMarketUpdater()},
        {"engine", manager.getEngineUpdater()},
        {"exeEngine", manager.getExeEngineUpdater()}};
    auto remaining = std::make_shared<size_t>(updaters.size());
    for (const auto& [name, updater] : updaters) {
        updater->updateConfigWithCompletion(
            [name, updater, remaining, options](const std::optional<QANUpgradeModel>& model,
                                                const QANError& error) {
                nlohmann::json line = {{"step", "updater"},
                                       {"target", name},
                                       {"error", describe(error)},
                                       {"profiles", updater->updater()->profiles()}};
                if (model && model->apkBasicInfo) line["plistUrl"] = model->apkBasicInfo->plistUrl;
                qan::dispatch::mainQueue().async([line, remaining, options] {
                    print(line);
                    if (--*remaining == 0) pullResources(options);
                });
            });
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr,
                     "usage: %s --bundle <app> --log <file> [--channel c] [--resource id] "
                     "[--timeout s]\n",
                     argv[0]);
        return 2;
    }
    const Options options = *parsed;
    static std::mutex logMutex;
    static std::ofstream log(options.log, std::ios::app);
    QANMacLog::registerBypassHandler([](QANMacLogLevel level, const std::string& tag,
                                        const std::string&, const std::string&, int32_t,
                                        const std::string& message) {
        std::lock_guard lock(logMutex);
        log << static_cast<int>(level) << ' ' << tag << ' ' << message << '\n';
        log.flush();
    });
    static const QANMainBundle bundle(options.bundle);
    QANAppConfig::Environment config;
    config.bundle = &bundle;
    QANAppConfig::setEnvironment(config);

    CorvexManager::setupCorvex([options](bool success, const QANError& error) {
        print({{"step", "setup"},
               {"success", success},
               {"error", describe(error)},
               {"initialized", CorvexManager::isInitialied()}});
        QANAppConfig::loadConfig();
        if (options.channel) QANAppConfig::setChannel(*options.channel);
        const auto remoteConfig = QANMacLoderoConfig::sharedInstance().ferrantSDK();
        print(
            {{"step", "remoteConfigProfiles"},
             {"profiles", remoteConfig ? remoteConfig->settings().profiles() : FerrantProfiles{}}});
        pullUpdaterConfigs(options);
    });
    qan::dispatch::after(std::chrono::seconds(options.timeout), qan::dispatch::mainQueue(), [] {
        print({{"step", "timeout"}});
        finish(1);
    });
    qan::dispatch::mainLoop().run();
    QANMacLog::registerBypassHandler({});
    return exitStatus;
}
