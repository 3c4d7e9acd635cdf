// The files added to an upload the log-diagnosis server asks for.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "QANMacLogUpload/QANMacLogUpload.h"
#include "product_folders.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"
#include "upload_log.h"

namespace fs = std::filesystem;

namespace {

// Keeps the first occurrence of each path, in order.
class OrderedPaths {
  public:
    void add(const std::string& path) {
        if (seen_.insert(path).second) paths_.push_back(path);
    }
    std::vector<std::string> take() { return std::move(paths_); }

  private:
    std::set<std::string> seen_;
    std::vector<std::string> paths_;
};

template <typename Visit>
void forEachEntry(const fs::path& dir, Visit visit) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        visit(it->path());
    }
}

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

void addValidFilesIn(const fs::path& dir, OrderedPaths& out) {
    forEachEntry(dir, [&](const fs::path& entry) {
        if (QANMacLogUpload::isValidFileForUpload(entry.string())) out.add(entry.string());
    });
}

void addValidPathsIn(const fs::path& dir, OrderedPaths& out) {
    forEachEntry(dir, [&](const fs::path& entry) {
        if (QANMacLogUpload::isValidPathForUpload(entry.string())) out.add(entry.string());
    });
}

// A file of the product's own Logs folder that counts even when it is empty.
void addIfPresent(const fs::path& file, OrderedPaths& out) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && qanlogupload::isInsideProductFolders(file)) {
        out.add(file.string());
    }
}

std::vector<fs::path> strayLogFiles() {
    return {qan::paths::tmp() / "qan_mac.log", qan::paths::tmp() / "qanservice.err",
            qan::paths::shared() / "QANUninstaller.log"};
}

void addLogsFolderFiles(OrderedPaths& out) {
    const fs::path engine =
        qan::paths::logs("com.velmora.qanmac.engine") / "com.velmora.qanmac.engine";
    forEachEntry(engine, [&](const fs::path& entry) {
        if (isDirectory(entry)) {
            addValidFilesIn(entry, out);
        } else if (QANMacLogUpload::isValidFileForUpload(entry.string())) {
            out.add(entry.string());
        }
    });

    const fs::path wine =
        qan::paths::logs("com.velmora.qanmac.wine.engine") / "com.velmora.qanmac.wine.engine";
    addIfPresent(wine / "qan_wine.log", out);
    forEachEntry(wine, [&](const fs::path& entry) {
        if (isDirectory(entry)) addValidFilesIn(entry, out);
    });

    const std::string componentPrefix = std::string(qanlogupload::kProductId) + ".";
    forEachEntry(qan::paths::logs(qanlogupload::kProductId), [&](const fs::path& entry) {
        if (!isDirectory(entry) || entry.filename().string().rfind(componentPrefix, 0) != 0) return;
        forEachEntry(entry, [&](const fs::path& sub) {
            if (isDirectory(sub)) addValidFilesIn(sub, out);
        });
    });

    std::string bundleId = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    if (bundleId.empty()) bundleId = qanlogupload::kProductId;
    addIfPresent(qan::paths::logs(bundleId) / "QANInstallation.log", out);
    addIfPresent(qan::paths::logs(bundleId) / "qanservice.err", out);
}

}  // namespace

std::vector<std::string> QANMacLogUpload::extraFilesForGHLogReport() {
    OrderedPaths out;
    for (const auto& path : registeredPathsForUse()) {
        if (isDirectory(path)) {
            addValidPathsIn(path, out);
        } else if (isValidFileForUpload(path)) {
            out.add(path);
        }
    }
    for (const auto& stray : strayLogFiles()) {
        if (qanlogupload::isOwnedRegularFileNoFollow(stray)) out.add(stray.string());
    }
    addLogsFolderFiles(out);
    const char* home = std::getenv("HOME");
    if (home && *home) {
        const fs::path engineSupport = qan::paths::applicationSupport("com.velmora.qanmac.engine");
        addValidPathsIn(engineSupport / "crash_logs", out);
        addValidPathsIn(engineSupport / "aosp_hang_logs", out);
    }
    auto paths = out.take();
    UPLOAD_INFO("[QANMacLogUpload] extraFilesForGHLogReport returning %lu paths",
                static_cast<unsigned long>(paths.size()));
    return paths;
}
