#include "Servalo/StoreBundle.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

#include "qan/paths/paths.h"
#include "qan/process/proc_query.h"

namespace servalo::store_bundle {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> commandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) args.push_back(current);
    return args;
}

}  // namespace

std::vector<fs::path> bundlePaths() {
    std::vector<fs::path> paths;
    for (const char* name : kBundleNames) {
        paths.push_back(qan::paths::applications() / (std::string(name) + ".app"));
    }
    return paths;
}

fs::path executableOf(const fs::path& bundle) {
    return bundle / "Contents" / "MacOS" / bundle.stem();
}

std::optional<fs::path> existingBundle() {
    std::error_code ec;
    for (const fs::path& bundle : bundlePaths()) {
        if (fs::exists(executableOf(bundle), ec)) return bundle;
    }
    return std::nullopt;
}

std::vector<pid_t> runningStorePids() {
    std::vector<pid_t> pids;
    for (const fs::path& bundle : bundlePaths()) {
        const fs::path exe = executableOf(bundle);
        for (pid_t pid : qan::process::processesNamed(bundle.stem().string(), ::geteuid())) {
            std::error_code ec;
            fs::path real = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
            std::vector<std::string> args = commandLine(pid);
            if ((!args.empty() && fs::path(args[0]) == exe) || (!ec && real == exe)) {
                pids.push_back(pid);
            }
        }
    }
    return pids;
}

bool startedInBackground(pid_t pid) {
    std::vector<std::string> args = commandLine(pid);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == kRunBackgroundArgument) return true;
    }
    return false;
}

}  // namespace servalo::store_bundle
