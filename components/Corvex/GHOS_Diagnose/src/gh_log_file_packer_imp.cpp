#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "GHOS_Diagnose/GHLogFilePackerImp.h"
#include "GHOS_Diagnose/GHUniqueFileName.h"
#include "GHOS_Diagnose/GHZipArchive.h"
#include "qan/paths/paths.h"

namespace fs = std::filesystem;

void GHLogFilePackerImp::setCustomPackDir(const std::string& folderPath) {
    std::lock_guard lock(mutex_);
    customPackDir_ = folderPath;
}

std::string GHLogFilePackerImp::packDir() const {
    std::lock_guard lock(mutex_);
    if (!customPackDir_.empty()) return customPackDir_;
    return (qan::paths::tmp() / "GHOSLogTmp").string();
}

std::optional<std::string> GHLogFilePackerImp::packFiles(const std::vector<std::string>& files,
                                                         std::string* error) {
    static std::atomic<unsigned> sequence{0};
    const fs::path dir = packDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "cannot create pack folder " + dir.string() + ": " + ec.message();
        return std::nullopt;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const fs::path zipPath =
        dir / ("ghlog_" + std::to_string(getpid()) + "_" + std::to_string(now) + "_" +
               std::to_string(sequence++) + ".zip");
    GHZipArchive::Entries entries;
    std::set<std::string> used;
    for (const auto& file : files) {
        auto name = GHUniqueFileName::make(fs::path(file).filename().string(),
                                           [&](const std::string& n) { return used.count(n) > 0; });
        used.insert(name);
        entries.emplace_back(std::move(name), file);
    }
    if (!GHZipArchive::createFromEntries(zipPath, entries, std::nullopt, {}, error)) {
        return std::nullopt;
    }
    return zipPath.string();
}
