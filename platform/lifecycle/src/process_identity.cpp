#include "qan/lifecycle/process_identity.h"

#include <algorithm>
#include <mutex>

namespace qan::lifecycle {

namespace {

std::mutex& identityMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

ProcessIdentity& stored() {
    static ProcessIdentity* const identity = new ProcessIdentity;
    return *identity;
}

bool isBundleIdentifierChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

bool hasControlChar(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string problemWith(const ProcessIdentity& identity) {
    const auto& id = identity.bundleIdentifier;
    if (!std::all_of(id.begin(), id.end(), isBundleIdentifierChar) || id == "." || id == "..")
        return "bundle identifier \"" + id + "\" may hold only ASCII letters, digits, '-' and '.'";
    if (hasControlChar(identity.shortVersion)) return "short version holds a control character";
    if (hasControlChar(identity.buildNumber)) return "build number holds a control character";
    if (!identity.resourcesPath.empty() && !identity.resourcesPath.is_absolute())
        return "resources path \"" + identity.resourcesPath.string() + "\" is not absolute";
    return {};
}

}  // namespace

bool ProcessIdentity::set(ProcessIdentity identity, std::string* error) {
    if (auto problem = problemWith(identity); !problem.empty()) {
        if (error) *error = std::move(problem);
        return false;
    }
    std::lock_guard lock(identityMutex());
    stored() = std::move(identity);
    return true;
}

ProcessIdentity ProcessIdentity::current() {
    std::lock_guard lock(identityMutex());
    return stored();
}

}  // namespace qan::lifecycle
