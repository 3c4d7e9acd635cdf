#pragma once
// Everything a program gives the SDK bundle at start-up, in one record.
//
//   CorvexConfig config;                      // release app, release backend, INFO
//   config.identifier = "main";
//   config.destDictName = "Qandor";
//   config.crellAppId = "1001";
//   config.dataReportAppKey = "analytics-key";
//   Corvex::sharedInstance().setupWithConfig(config, [](bool ok, const QANError& error) {...});
//
// A field that is std::nullopt is "none". The text form (`description()`) is what the set-up
// logs: it never holds application ids or keys, the public key, the profiles, the download
// implementation or the HTTP settings.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Depona/DeponaProtocols.h"
#include "QANLongLink/QANLongLinkEnvironment.h"
#include "QANMacHttp/QANMacHttpEnvironment.h"
#include "QANMacLog/QANMacLog.h"

struct CorvexConfig {
    std::optional<std::string> identifier;
    std::optional<std::string> crellAppId;
    std::optional<std::string> crellAppKey;
    std::optional<std::string> dataReportAppKey;
    std::optional<std::string> loderoAppId;
    std::optional<std::string> loderoAppKey;
    bool isReleaseApp = true;
    bool isReleaseEnvironment = true;
    std::optional<std::string> userId;
    std::optional<std::string> channel;
    std::optional<std::string> destDictName;
    QANMacLogLevel defaultLogLevel = QANMacLogLevelInfo;
    std::optional<std::map<std::string, std::string>> profiles;
    std::optional<std::string> deponaResourceStoragePath;
    int32_t updateMode = 0;
    double updateIntervalTime = 0;
    std::shared_ptr<DeponaDownloadProtocol> downloadImpl;
    bool disableCrell = false;
    bool disableReLogAndUseStdOutput = false;
    std::optional<std::string> publicKey;

    // The backend hosts, scheme and auth token of the HTTP client; none keeps the client's
    // own. Applied when the client is first used through the facade.
    std::optional<QANMacHttpSettings> httpSettings;
    // The long link's hosts and origins; none leaves the link without a host until a program
    // sets them on it.
    std::optional<QANLongLinkSettings> longLinkSettings;

    // "CorvexConfig:" followed by the eleven loggable fields as a JSON object.
    std::string description() const;
};
