#include "Servalo/Helpers/ContextMenuProcess.h"

#include <string>
#include <system_error>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "KestromBase/OwnProgramCheck.h"
#include "Servalo/ServaloLog.h"
#include "qan/process/detached.h"
#include "qan/process/proc_query.h"

namespace servalo::helpers {

namespace fs = std::filesystem;

ContextMenuProcess::ContextMenuProcess(PublicKeyValueStore& store,
                                       std::vector<fs::path> storeBundles)
    : store_(store), storeBundles_(std::move(storeBundles)) {}

fs::path ContextMenuProcess::hostOf(const fs::path& bundle) {
    return bundle / "Contents" / "Helpers" / kContextMenuHostProgram;
}

bool ContextMenuProcess::isFeatureEnabled() const {
    return store_.getBool(kContextMenuFeatureKey, false);
}

bool ContextMenuProcess::configEnabled() const {
    const auto text = store_.getString(kContextMenuConfigKey);
    if (!text) return false;
    const auto config = nlohmann::json::parse(*text, nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        SERVALO_LOG(LogLevel::Warn, "[ContextMenu] config is not a JSON object: %s", text->c_str());
        return false;
    }
    const auto enabled = config.find("enabled");
    return enabled != config.end() && enabled->is_boolean() && enabled->get<bool>();
}

std::optional<fs::path> ContextMenuProcess::existingHost() const {
    for (const auto& bundle : storeBundles_) {
        std::error_code ec;
        const auto host = hostOf(bundle);
        if (fs::is_regular_file(host, ec)) return host;
    }
    return std::nullopt;
}

bool ContextMenuProcess::hostRunning(const fs::path& host) const {
    if (started_ > 0 && qan::process::isRunning(started_)) return true;
    // Only a host started from our bundle counts; another installation's is not ours.
    for (const pid_t pid : qan::process::processesNamed(kContextMenuHostProgram, ::getuid())) {
        std::error_code ec;
        const auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        if (!ec && exe == host) return true;
    }
    return false;
}

ContextMenuProcess::Outcome ContextMenuProcess::ensureBackgroundRunning() {
    if (!isFeatureEnabled()) return Outcome::FeatureOff;
    const auto host = existingHost();
    if (!host) {
        SERVALO_LOG(LogLevel::Warn, "[ContextMenu] host program %s not found in the store bundle",
                    kContextMenuHostProgram);
        return Outcome::Missing;
    }
    if (hostRunning(*host)) return Outcome::AlreadyRunning;
    if (!configEnabled()) return Outcome::ConfigOff;
    std::string why;
    if (!kestrom::isOwnInstalledProgram(host->string(), &why)) {
        SERVALO_LOG(LogLevel::Error, "[ContextMenu] host check failed, not started: %s reason=%s",
                    host->c_str(), why.c_str());
        return Outcome::NotOurs;
    }
    const auto result =
        qan::process::startDetached({host->string(), kContextMenuBackgroundArgument});
    if (!result.ok) {
        SERVALO_LOG(LogLevel::Error, "[ContextMenu] host start failed: %s error=%s", host->c_str(),
                    result.error.c_str());
        return Outcome::StartFailed;
    }
    started_ = result.pid;
    SERVALO_LOG(LogLevel::Info, "[ContextMenu] host started in background: pid=%d",
                static_cast<int>(result.pid));
    return Outcome::Started;
}

}  // namespace servalo::helpers
