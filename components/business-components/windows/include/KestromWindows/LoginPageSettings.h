#pragma once
// Where the store's web login page lives and which program shows it.
//
//   LoginPageSettings settings = LoginPageSettings::defaults();
//   QUrl url = settings.loginPageUrl(/*jsonCmdEnvType=*/1);   // the test host
//
// The hosts default to the build's settings QAN_LOGIN_RELEASE_HOST and QAN_LOGIN_TEST_HOST.

#include <cstdint>
#include <string>

#include <QUrl>

struct LoginPageSettings {
    static constexpr const char* kLoginPath = "/webview/login?viewVersion=v2";
    static constexpr const char* kWindowId = "login";

    std::string releaseHost;  // scheme and host, e.g. "https://www.example.com"
    std::string testHost;

    static LoginPageSettings defaults();

    // The test host for environment type 1, the release host for any other.
    QUrl loginPageUrl(uint64_t jsonCmdEnvType) const;

    // The web view's process name for a program's bundle identifier.
    static std::string processNameForBundle(const std::string& bundleIdentifier);
};
