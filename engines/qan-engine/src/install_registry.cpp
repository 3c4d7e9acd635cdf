#include "qan_engine/install_registry.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "qan/fileio/file_io.h"

namespace qan_engine {

InstallRegistry::InstallRegistry(std::filesystem::path file) : file_(std::move(file)) {}

bool InstallRegistry::load() {
    std::string text, error;
    const qan::fileio::ReadOutcome outcome = qan::fileio::readWholeFile(file_, text, error);
    std::lock_guard lock(mutex_);
    apps_.clear();
    usable_ = false;
    if (outcome == qan::fileio::ReadOutcome::Missing) {
        usable_ = true;
        error_.clear();
        return true;
    }
    if (outcome == qan::fileio::ReadOutcome::Failed) {
        error_ = "install record unreadable: " + error;
        return false;
    }
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    auto list = document.is_object() ? document.find("apps") : document.end();
    if (list == document.end() || !list->is_array()) {
        error_ = "install record damaged: " + file_.string();
        return false;
    }
    for (const nlohmann::json& entry : *list) {
        InstalledApp app = installedAppFromJson(entry);
        if (app.packageName.empty()) {
            error_ = "install record damaged: " + file_.string();
            apps_.clear();
            return false;
        }
        apps_.push_back(std::move(app));
    }
    usable_ = true;
    error_.clear();
    return true;
}

bool InstallRegistry::usable() const {
    std::lock_guard lock(mutex_);
    return usable_;
}

std::string InstallRegistry::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::optional<InstalledApp> InstallRegistry::find(const std::string& packageName) const {
    std::lock_guard lock(mutex_);
    for (const InstalledApp& app : apps_)
        if (app.packageName == packageName) return app;
    return std::nullopt;
}

std::vector<InstalledApp> InstallRegistry::apps() const {
    std::lock_guard lock(mutex_);
    return apps_;
}

bool InstallRegistry::put(const InstalledApp& app) {
    std::lock_guard lock(mutex_);
    if (!usable_) return false;
    std::vector<InstalledApp> next = apps_;
    auto same = std::find_if(next.begin(), next.end(), [&](const InstalledApp& a) {
        return a.packageName == app.packageName;
    });
    if (same != next.end())
        *same = app;
    else
        next.push_back(app);
    if (!save(next)) return false;
    apps_ = std::move(next);
    return true;
}

bool InstallRegistry::remove(const std::string& packageName) {
    std::lock_guard lock(mutex_);
    if (!usable_) return false;
    std::vector<InstalledApp> next = apps_;
    auto removed = std::remove_if(next.begin(), next.end(), [&](const InstalledApp& a) {
        return a.packageName == packageName;
    });
    if (removed == next.end()) {
        error_ = "not installed: " + packageName;
        return false;
    }
    next.erase(removed, next.end());
    if (!save(next)) return false;
    apps_ = std::move(next);
    error_.clear();
    return true;
}

bool InstallRegistry::save(const std::vector<InstalledApp>& apps) {
    nlohmann::json list = nlohmann::json::array();
    for (const InstalledApp& app : apps) list.push_back(toJson(app));
    std::string error;
    if (!qan::fileio::writeFileAtomically(
            file_,
            nlohmann::json{{"apps", list}}.dump(2, ' ', false,
                                                nlohmann::json::error_handler_t::replace),
            error)) {
        error_ = "install record not written: " + error;
        return false;
    }
    error_.clear();
    return true;
}

}  // namespace qan_engine
