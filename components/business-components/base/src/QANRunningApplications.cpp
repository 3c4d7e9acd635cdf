#include "KestromBase/QANRunningApplications.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "PlistReader.h"

namespace fs = std::filesystem;

namespace {

bool isPid(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<X>.app" for an executable at "<X>.app/Contents/MacOS/<name>".
std::string bundleOf(const fs::path& executable) {
    const fs::path macos = executable.parent_path();
    const fs::path contents = macos.parent_path();
    const fs::path bundle = contents.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents" ||
        bundle.extension() != ".app") {
        return "";
    }
    return bundle.string();
}

}  // namespace

std::vector<QANRunningApplication> QANRunningApplications::list(const std::string& procRoot) {
    std::vector<QANRunningApplication> apps;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(procRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (!isPid(name) || name.size() > 9) continue;
        struct stat info {};
        if (stat(entry.path().c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
        std::error_code linkError;
        const fs::path executable = fs::read_symlink(entry.path() / "exe", linkError);
        if (linkError) continue;
        const std::string bundle = bundleOf(executable);
        if (bundle.empty()) continue;
        QANRunningApplication app;
        app.pid = static_cast<pid_t>(std::stol(name));
        app.bundlePath = bundle;
        if (auto plist =
                kestrom::detail::readPlistDictionary(fs::path(bundle) / "Contents/Info.plist")) {
            auto id = plist->find("CFBundleIdentifier");
            if (id != plist->end() && id->is_string())
                app.bundleIdentifier = id->get<std::string>();
        }
        apps.push_back(std::move(app));
    }
    std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return apps;
}

void QANRunningApplicationsSource::setProvider(QANRunningApplicationsProvider provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    provider_ = std::move(provider);
}

std::vector<QANRunningApplication> QANRunningApplicationsSource::list() {
    QANRunningApplicationsProvider provider;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        provider = provider_;
    }
    return provider ? provider() : QANRunningApplications::list();
}
