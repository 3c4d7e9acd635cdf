#include "KestromApps/QANAppBundle.h"

#include "qan/launchagent/property_list.h"

QANAppBundle::QANAppBundle(std::filesystem::path bundlePath) : path_(std::move(bundlePath)) {
    std::string error;
    auto plist =
        qan::launchagent::PropertyList::readFile(path_ / "Contents" / "Info.plist", &error);
    if (!plist) {
        return;
    }
    identifier_ = plist->string("CFBundleIdentifier").value_or("");
    shortVersion_ = plist->string("CFBundleShortVersionString").value_or("");
    version_ = plist->string("CFBundleVersion").value_or("");
    executable_ = plist->string("CFBundleExecutable").value_or("");
}

std::filesystem::path QANAppBundle::executablePath() const {
    std::string name = executable_.empty() ? path_.stem().string() : executable_;
    return path_ / "Contents" / "MacOS" / name;
}

std::filesystem::path QANAppBundle::enclosingBundle(const std::filesystem::path& path) {
    for (std::filesystem::path at = path; !at.empty() && at != at.root_path();
         at = at.parent_path()) {
        if (at.extension() == ".app") {
            return at;
        }
    }
    return {};
}
