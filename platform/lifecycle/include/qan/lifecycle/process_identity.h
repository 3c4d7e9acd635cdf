#pragma once
// Who the running program is, set once at start-up from its bundle and read by every facade.
//
//   qan::lifecycle::ProcessIdentity identity;
//   identity.bundleIdentifier = "com.velmora.qanmac";
//   identity.shortVersion = "3.2.0";
//   identity.buildNumber = "1042";
//   identity.resourcesPath = bundle / "Contents/Resources";
//   std::string error;
//   if (!qan::lifecycle::ProcessIdentity::set(identity, &error)) die(error);
//   auto id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
//
// Fields never set are empty. set() and current() may be called from any thread; a refused
// set() keeps the identity that was there.
//
// What set() accepts, since these values end up in folder names, log lines and request
// headers: a bundle identifier of ASCII letters, digits, '-' and '.' (not "." or ".."); versions
// without control characters; an absolute resources path.

#include <filesystem>
#include <string>

namespace qan::lifecycle {

struct ProcessIdentity {
    std::string bundleIdentifier;
    std::string shortVersion;
    std::string buildNumber;
    std::filesystem::path resourcesPath;

    // False, with a reason in `error` when given, for an identity outside the rules above.
    [[nodiscard]] static bool set(ProcessIdentity identity, std::string* error = nullptr);
    static ProcessIdentity current();

    bool operator==(const ProcessIdentity&) const = default;
};

}  // namespace qan::lifecycle
