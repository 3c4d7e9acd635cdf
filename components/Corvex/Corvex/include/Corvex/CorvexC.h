#pragma once
// The plain-function entries of the SDK bundle, for code that keeps its settings in a plain
// record.
//
//   CorvexCppConfig config;
//   config.identifier = "main";
//   config.destDictName = "Qandor";
//   config.httpReleaseHost = "api.example.invalid";
//   Corvex_SetupWithCppConfig(&config, [](bool ok, const char* message) { ... });
//   Corvex_SwitchUser("42");
//   Corvex_SwitchEnvironment(1);   // test environment
//
// Strings are UTF-8; one that is not valid UTF-8 counts as none. The record is only read
// during the call. The completion runs on the main queue once set-up has finished, or at once
// when it is refused; its message is "" on success and valid only during the call.

#include <cstdint>
#include <map>
#include <string>

struct CorvexCppConfig {
    std::string identifier;
    std::string crellAppId;
    std::string crellAppKey;
    std::string dataReportAppKey;
    std::string loderoAppId;
    std::string loderoAppKey;
    bool isReleaseApp = true;
    bool isReleaseEnvironment = true;
    std::string userId;
    std::string channel;
    std::string destDictName;
    int32_t defaultLogLevel = 2;
    std::map<std::string, std::string> profiles;
    std::string deponaResourceStoragePath;
    int32_t updateMode = 0;
    double updateIntervalTime = 0;
    bool disableCrell = false;
    bool disableReLogAndUseStdOutput = false;
    std::string publicKey;

    // The HTTP client's settings. An empty scheme keeps "https"; empty hosts and token leave
    // the client's settings as they are.
    std::string httpScheme;
    std::string httpReleaseHost;
    std::string httpTestHost;
    std::string httpPreviewHost;
    std::string httpNetworkAuthToken;

    // The long link's settings; with both hosts empty the link's settings are left as they
    // are. `longLinkSecure` false (ws:// and http://) is for loopback tests only.
    bool longLinkSecure = true;
    std::string longLinkReleaseHost;
    std::string longLinkTestHost;
    std::string longLinkReleaseOrigin;
    std::string longLinkDevOrigin;
};

extern "C" {

typedef void (*CorvexSetupCompletionFunc)(bool success, const char* message);

// A null record reports "configCpp is null"; a null completion reports nothing.
void Corvex_SetupWithCppConfig(const CorvexCppConfig* configCpp,
                               CorvexSetupCompletionFunc completion);
// Null becomes the empty user id.
void Corvex_SwitchUser(const char* userId);
// Any non-zero value selects the test environment.
void Corvex_SwitchEnvironment(int32_t isTestEnvironment);
}
