// Saving all logs into one zip archive at a place the user chooses.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <unistd.h>

#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "GHOS_Diagnose/GHUniqueFileName.h"
#include "GHOS_Diagnose/GHZipArchive.h"
#include "QANMacLogUpload/QANMacLogUpload.h"
#include "qan/dispatch/main_loop.h"
#include "qan/paths/paths.h"
#include "upload_log.h"

namespace fs = std::filesystem;

namespace {

constexpr fs::copy_options kCopyOptions =
    fs::copy_options::recursive | fs::copy_options::copy_symlinks;

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

void onMain(qan::dispatch::Task task) { qan::dispatch::mainQueue().async(std::move(task)); }

std::string lastComponent(const std::string& path) {
    fs::path normal = fs::path(path).lexically_normal();
    if (normal.filename().empty()) normal = normal.parent_path();
    return normal.filename().string();
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const auto ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

// Replaces `target` only once the new copy is complete, so a failed copy keeps what was there.
bool replaceWithCopy(const fs::path& source, const fs::path& target, std::error_code& ec) {
    const fs::path partial = target.parent_path() / ("." + target.filename().string() +
                                                     ".partial-" + std::to_string(getpid()));
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        if (fs::is_directory(target)) fs::remove_all(target, ec);
        if (!ec) fs::rename(partial, target, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return false;
    }
    return true;
}

}  // namespace

void QANMacLogUpload::saveLog(const std::optional<std::string>& password) {
    saveLog(password, {}, {}, true);
}

void QANMacLogUpload::saveLog(const std::optional<std::string>& password, SaveProgress progress,
                              SaveCompletion completion) {
    saveLog(password, std::move(progress), std::move(completion), true);
}

void QANMacLogUpload::saveLog(const std::optional<std::string>& password, SaveProgress progress,
                              SaveCompletion completion, bool useDefaultSavePanel) {
    if (!assertInit()) {
        if (completion)
            completion(false, std::nullopt, QANError{kErrorDomain, -1, "Not initialized"});
        return;
    }
    GHOSLoggerProxy::defaultProxy().flushLog(true);
    saveQueue_.async([this, password, progress = std::move(progress),
                      completion = std::move(completion), useDefaultSavePanel]() mutable {
        saveInBackground(std::move(password), std::move(progress), std::move(completion),
                         useDefaultSavePanel);
    });
}

void QANMacLogUpload::saveInBackground(std::optional<std::string> password, SaveProgress progress,
                                       SaveCompletion completion, bool useDefaultSavePanel) {
    const std::string stamp = localTimeStamp();
    const fs::path base = qan::paths::cacheHome();
    const fs::path work = base / ("qanmaclogupload_tmp_" + stamp);
    const fs::path zipPath = base / ("log_" + stamp + ".zip");
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);

    const auto mainDir = GHOSLoggerProxy::defaultProxy().getLogFolderPath();
    std::vector<std::string> extras;
    for (auto& path : registeredPathsForUse()) {
        if (!mainDir || !samePath(path, *mainDir)) extras.push_back(std::move(path));
    }
    const double steps = static_cast<double>(extras.size() + 1);
    double done = 0;
    auto report = [&](const std::string& name) {
        const double fraction = std::min(1.0, ++done / steps);
        if (progress) onMain([progress, name, fraction] { progress(name, fraction); });
    };

    const std::string mainName = "mainlog_" + stamp;
    ec.clear();
    if (mainDir) fs::copy(*mainDir, work / mainName, kCopyOptions, ec);
    if (!mainDir || ec) {
        const std::string reason = mainDir ? ec.message() : "no default log folder";
        UPLOAD_ERROR("Copy main log dir failed: %@", reason.c_str());
    }
    report(mainName);

    std::set<std::string> used{mainName};
    for (const auto& path : extras) {
        if (!fs::exists(path, ec)) {
            UPLOAD_ERROR("Extra file not found: %@", path.c_str());
        } else {
            const std::string name =
                GHUniqueFileName::make(lastComponent(path), [&](const std::string& candidate) {
                    std::error_code e;
                    return used.count(candidate) > 0 || fs::exists(work / candidate, e);
                });
            used.insert(name);
            ec.clear();
            fs::copy(path, work / name, kCopyOptions, ec);
            if (ec) {
                UPLOAD_ERROR("Copy extra file failed: %@, error: %@", path.c_str(),
                             ec.message().c_str());
            } else {
                UPLOAD_INFO("Copied extra file: %@ -> %@", path.c_str(), name.c_str());
            }
        }
        report(path);
    }

    std::string zipError;
    const bool zipped = GHZipArchive::createFromDirectoryContents(
        zipPath.string(), work.string(), password,
        [&](size_t entriesDone, size_t total) {
            if (!progress) return;
            const double fraction =
                std::min(1.0, static_cast<double>(entriesDone) / static_cast<double>(total));
            onMain([progress, path = zipPath.string(), fraction] { progress(path, fraction); });
        },
        &zipError);
    fs::remove_all(work, ec);
    if (!zipped) UPLOAD_ERROR("zip failed: %@", zipError.c_str());

    std::weak_ptr<QANMacLogUpload> weak = weak_from_this();
    onMain([weak, zipped, zipPath = zipPath.string(), stamp, completion = std::move(completion),
            useDefaultSavePanel] {
        if (!zipped) {
            if (completion)
                completion(false, std::nullopt, QANError{kErrorDomain, -2, "zip failed"});
            return;
        }
        if (completion) completion(true, zipPath, QANError{});
        if (!useDefaultSavePanel) return;
        if (auto self = weak.lock()) self->offerSavePanel(zipPath, stamp);
    });
}

void QANMacLogUpload::offerSavePanel(const std::string& zipPath, const std::string& stamp) {
    SavePanel panel;
    {
        std::lock_guard lock(mutex_);
        panel = savePanel_;
    }
    if (!panel) {
        UPLOAD_INFO("No save panel available; the archive stays at %@", zipPath.c_str());
        return;
    }
    const auto chosen = panel("qanAnalysis_" + stamp + ".zip", "zip");
    if (!chosen || chosen->empty()) return;
    std::error_code ec;
    if (!replaceWithCopy(zipPath, *chosen, ec)) {
        // The archive in the Caches folder is then the only copy: it stays.
        UPLOAD_ERROR("Copy analysis.zip failed: %@", ec.message().c_str());
        return;
    }
    if (fs::remove(zipPath, ec)) {
        UPLOAD_INFO("已删除临时zip产物: %@", zipPath.c_str());
    } else {
        UPLOAD_ERROR("删除临时zip产物失败: %@", zipPath.c_str());
    }
}
